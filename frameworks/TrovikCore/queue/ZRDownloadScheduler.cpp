#include "TrovikCore/queue/ZRDownloadScheduler.h"

#include "TrovikCore/downloader/ZRDownloader.h"

#include <algorithm>
#include <array>

namespace ZRDownloadScheduler {

QList<ZRDownloader*> downloadsToStart(const QList<ZRDownloader*>& queue, int limit)
{
    using State = ZRDownloader::State;
    const qsizetype active = std::count_if(queue.cbegin(), queue.cend(), [](const ZRDownloader* downloader) {
        return downloader->state() == State::Downloading || downloader->state() == State::Postprocessing;
    });
    return downloadsToStart(queue, limit, active);
}

// One pass that keeps at most `free` candidates per priority: the queue may hold thousands of waiting
// downloads, and this runs whenever one ends.
QList<ZRDownloader*> downloadsToStart(const QList<ZRDownloader*>& queue, int limit, qsizetype active)
{
    using Priority = ZRDownloader::Priority;
    const qsizetype free = qMax<qsizetype>(0, qMax(1, limit) - active);
    if (free == 0)
        return {};
    // Indexed by priority; Manual (0) is never started.
    std::array<QList<ZRDownloader*>, int(Priority::High) + 1> byPriority;
    for (ZRDownloader* downloader : queue) {
        if (downloader->state() != ZRDownloader::State::WaitingToStart || downloader->error()
            || downloader->priority() == Priority::Manual)
            continue;
        QList<ZRDownloader*>& candidates = byPriority[int(downloader->priority())];
        if (candidates.size() < free)
            candidates.append(downloader);
        // Nothing later can take a place from a full top priority.
        if (downloader->priority() == Priority::High && candidates.size() == free)
            break;
    }
    QList<ZRDownloader*> starting;
    for (int priority = int(Priority::High); priority > int(Priority::Manual) && starting.size() < free; --priority)
        starting += byPriority[priority].mid(0, free - starting.size());
    return starting;
}

} // namespace ZRDownloadScheduler
