/*
 * Counts free slots and queues the owners that found none. While anyone waits, a returned slot
 * passes straight to the first waiter and the count stays as it is.
 */
#include "TrovikCore/hls/ZRSegmentSlots.h"

#include <algorithm>

ZRSegmentSlots::ZRSegmentSlots(int capacity)
    : m_free(std::max(1, capacity))
{
}

bool ZRSegmentSlots::take(const void* owner, const std::function<void()>& wake)
{
    if (m_free > 0 && m_waiting.empty()) {
        --m_free;
        return true;
    }
    const bool waits = std::any_of(m_waiting.cbegin(), m_waiting.cend(), [owner](const auto& waiter) { return waiter.first == owner; });
    if (!waits)
        m_waiting.emplace_back(owner, wake);
    return false;
}

void ZRSegmentSlots::give()
{
    if (m_waiting.empty()) {
        ++m_free;
        return;
    }
    // Copied and removed before the call, because wake may call take() or give() and change the
    // queue.
    const std::function<void()> wake = m_waiting.front().second;
    m_waiting.pop_front();
    wake();
}

void ZRSegmentSlots::forget(const void* owner)
{
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(), [owner](const auto& waiter) { return waiter.first == owner; }),
        m_waiting.end());
}
