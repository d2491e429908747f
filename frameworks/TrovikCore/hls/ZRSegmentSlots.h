#pragma once

#include <deque>
#include <functional>
#include <utility>

// The segment requests one download may have open at once, shared by its tracks (picture and
// sound apart) so that together they keep to the connections the user allows a download. A track
// that finds every slot taken waits in line; a slot given back goes to the first in line, so the
// tracks take turns.
class ZRSegmentSlots {
public:
    explicit ZRSegmentSlots(int capacity);

    // Takes a slot for `owner`. When none is free, `wake` is kept (once per owner) and called when
    // one is given back: the slot is then the owner's, to use or to give back.
    bool take(const void* owner, const std::function<void()>& wake);
    void give();
    // Takes `owner` out of the line (it ended).
    void forget(const void* owner);

private:
    int m_free;
    std::deque<std::pair<const void*, std::function<void()>>> m_waiting;
};
