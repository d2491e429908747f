/*
 * Starts at most one download for each call: the first in queue order that is waiting, provided
 * none is active.
 */
#include "utils/scripting/ZRStartCommand.h"

#include "TrovikCore/queue/ZRDownloadsController.h"

int ZRStartCommand::performDefaultImplementation() const
{
    const ZRDownloadsController& queue = ZRDownloadsController::shared();
    if (queue.numberOfDownloaders() == 0)
        return -1;
    // In progress: downloading or postprocessing.
    if (queue.numberOfActiveDownloaders() > 0)
        return 0;
    // Returning right after start() avoids iterating further over a list that starting may change.
    for (ZRDownloader* downloader : queue.downloaders()) {
        if (downloader->state() == ZRDownloader::State::WaitingToStart) {
            downloader->start();
            return 1;
        }
    }
    return 0;
}
