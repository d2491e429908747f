#pragma once

#include "PlomtideUI/DiskSpaceChecker.h"

#include <QDateTime>
#include <functional>
#include <optional>

class ZRDownloader;

// Stops a live recording when the disk under its file runs out of room. Checks at most once
// every five seconds across all downloads, for whichever download reports progress first.
class ZRDiskSpaceGuard {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 checkIntervalMilliseconds = 5000;

    explicit ZRDiskSpaceGuard(DiskSpaceChecker checker = DiskSpaceChecker(), Clock clock = {});

    // Called after every progress report. True when a check ran.
    bool downloaderDidUpdateProgress(ZRDownloader* downloader);

private:
    DiskSpaceChecker m_checker;
    Clock m_clock;
    std::optional<QDateTime> m_lastCheck;   // none: the distant past
};
