#include "TrovikCore/queue/ZRDownloadScheduler.h"

#include "TrovikCore/downloader/ZRDownloader.h"

#include <algorithm>

namespace ZRDownloadScheduler {

QList<ZRDownloader*> downloadsToStart(const QList<ZRDownloader*>& queue, int limit)
{
    using State = ZRDownloader::State;
    const qsizetype active = std::count_if(queue.cbegin(), queue.cend(), [](const ZRDownloader* downloader) {
        return downloader->state() == State::Downloading || downloader->state() == State::Postprocessing;
    });
    QList<ZRDownloader*> waiting;
    for (ZRDownloader* downloader : queue)
        if (downloader->state() == State::WaitingToStart && !downloader->error()
            && downloader->priority() != ZRDownloader::Priority::Manual)
            waiting.append(downloader);
    std::stable_sort(waiting.begin(), waiting.end(),
        [](const ZRDownloader* a, const ZRDownloader* b) { return a->priority() > b->priority(); });
    const qsizetype free = qMax<qsizetype>(0, qMax(1, limit) - active);
    return waiting.mid(0, free);
}

} // namespace ZRDownloadScheduler
