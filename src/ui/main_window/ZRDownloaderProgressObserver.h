#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

// Follows one download; registered with the progress hub per download.
// The implementing class must also be a QObject: the hub holds it weakly through it.
class ZRDownloaderProgressObserver {
public:
    virtual ~ZRDownloaderProgressObserver() = default;

    virtual void downloaderDidBegin(ZRDownloader* downloader) = 0;
    virtual void downloaderDidFinish(ZRDownloader* downloader) = 0;
    virtual void downloaderDidUpdateMetadata(ZRDownloader* downloader, const ZRDownloader::Metadata& metadata) = 0;
    virtual void downloaderDidUpdateProgress(ZRDownloader* downloader, const ZRDownloader::Progress& progress) = 0;
    virtual void downloaderDidUpdateState(ZRDownloader* downloader, ZRDownloader::State state) = 0;
};
