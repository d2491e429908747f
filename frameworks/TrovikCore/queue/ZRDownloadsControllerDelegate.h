#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/downloader/ZRProcessedURL.h"

#include <QList>
#include <QPointer>

class ZRDownloadsController;

// Receives every queue event, on the GUI thread. The controller holds its delegate weakly:
// a delegate that is destroyed stops being called without unregistering.
//
// Order for one download: didAddDownloader once it is in `downloaders`; on start
// didUpdateState(4) then downloaderDidBegin; progress updates while it runs; on the end
// didUpdateState(6) (error already set) then downloaderDidFinish; didRemoveDownloader once it
// is no longer in `downloaders` (the object stays valid until control returns to the event loop).
// For a processLinks call: willStartProcessingLinks, then didAddDownloader for each new
// download in link order, then didEndProcessingLinks with the links that failed.
class ZRDownloadsControllerDelegate {
public:
    virtual ~ZRDownloadsControllerDelegate();

    virtual void downloadsControllerDownloaderDidBegin(ZRDownloadsController* controller, ZRDownloader* downloader) = 0;
    virtual void downloadsControllerDownloaderDidFinish(ZRDownloadsController* controller, ZRDownloader* downloader) = 0;
    virtual void downloadsControllerDownloaderDidUpdateMetadata(ZRDownloadsController* controller, ZRDownloader* downloader,
        const ZRDownloader::Metadata& metadata) = 0;
    virtual void downloadsControllerDownloaderDidUpdateProgress(ZRDownloadsController* controller, ZRDownloader* downloader,
        const ZRDownloader::Progress& progress) = 0;
    virtual void downloadsControllerDownloaderDidUpdateState(ZRDownloadsController* controller, ZRDownloader* downloader,
        ZRDownloader::State state) = 0;
    virtual void downloadsControllerDidAddDownloader(ZRDownloadsController* controller, ZRDownloader* downloader) = 0;
    virtual void downloadsControllerDidRemoveDownloader(ZRDownloadsController* controller, ZRDownloader* downloader) = 0;
    virtual void downloadsControllerWillStartProcessingLinks(ZRDownloadsController* controller) = 0;
    virtual void downloadsControllerDidEndProcessingLinks(ZRDownloadsController* controller,
        const QList<ZRProcessedURL>& failedLinks) = 0;

private:
    friend class ZRDownloadsController;
    QList<QPointer<ZRDownloadsController>> m_heldBy;
};
