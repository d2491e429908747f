/*
 * Takes progress reports from downloads, lets one through per interval and asks the checker about
 * the folder of that download's file. A shortage stops the download if its selected quality is
 * live; others run on.
 */
#include "ZRDiskSpaceGuard.h"

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QFileInfo>

ZRDiskSpaceGuard::ZRDiskSpaceGuard(DiskSpaceChecker checker, Clock clock)
    : m_checker(std::move(checker))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

bool ZRDiskSpaceGuard::downloaderDidUpdateProgress(ZRDownloader* downloader)
{
    // Postprocessing (5) writes elsewhere and never grows the recording.
    if (!downloader || downloader->state() != ZRDownloader::State::Downloading || !downloader->isFileLocationKnown())
        return false;
    const QDateTime now = m_clock();
    if (m_lastCheck && m_lastCheck->msecsTo(now) < checkIntervalMilliseconds)
        return false;
    // Set after the state test, so reports that are turned away use up no turn. After a check, a
    // report 4900 ms later is refused and one at 5000 ms runs.
    m_lastCheck = now;

    const QString folder = QFileInfo(downloader->fileURL().toLocalFile()).absolutePath();
    const QString title = downloader->metadata().title.value_or(QString());
    const DiskSpaceChecker::Result result = m_checker.checkDiskSpaceForItem(folder, title, 0);
    const std::optional<ZRVideoQuality> quality = downloader->selectedQuality();
    if (result == DiskSpaceChecker::Result::Insufficient && quality && quality->isLive)
        downloader->stop();
    return true;
}
