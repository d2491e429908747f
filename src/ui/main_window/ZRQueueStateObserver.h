#pragma once

class ZRDownloader;

// Hears downloads enter, leave and finish in the queue. The implementing class must also be a QObject.
class ZRQueueStateObserver {
public:
    virtual ~ZRQueueStateObserver() = default;

    virtual void queueDidAddDownloader(ZRDownloader* downloader) = 0;
    virtual void queueDidRemoveDownloader(ZRDownloader* downloader) = 0;
    virtual void queueDidFinishDownload(ZRDownloader* downloader) = 0;
};
