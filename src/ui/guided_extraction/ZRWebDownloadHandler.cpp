/*
 * Turns downloads started by pages of the shared profile into downloaders for the queue.
 */
#include "ui/guided_extraction/ZRWebDownloadHandler.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/page/ZRPageDownloader.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "TrovikCore/web/ZRWebResource.h"
#include "ZRCore/ZRLog.h"
#include "ui/util/ZRIntakeEngine.h"

#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

// Each view provider calls this when it is built; without the flag every further one would add a
// connection and queue the same download again.
void ZRWebDownloadHandler::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(ZRWebProfile::shared(), &QWebEngineProfile::downloadRequested, ZRWebProfile::shared(), &ZRWebDownloadHandler::handle);
}

void ZRWebDownloadHandler::handle(QWebEngineDownloadRequest* request)
{
    const QUrl url = request->url();
    // A download may have no page, in which case no referer is set below.
    const QUrl page = request->page() ? request->page()->url() : QUrl();
    const QString suggestedName = request->suggestedFileName();
    const QString mimeType = request->mimeType();
    // Cancelled once its details are copied, and before any early return, so Chromium drops the
    // download even when nothing is queued.
    request->cancel();
    // Data and blob links live only inside the page; the engine cannot fetch them.
    if (!ZRWebResource::isWebLink(url)) {
        ZRLog(QStringLiteral("A page's download of a link that is not a web link was left out: %1").arg(url.scheme()));
        return;
    }
    // The address decides first, then the content type, then plain HTTP. An address only the page
    // downloader claims, served with a type no downloader claims, ends as a direct download.
    const ZRDownloaderClass* kind = ZRDownloaderRegistry::downloaderClass(url);
    // What Chromium downloads is a file, never a page to read for media.
    if (!kind || kind->name == ZRPageDownloader::className)
        kind = ZRDownloaderRegistry::downloaderClassForContentType(mimeType);
    if (!kind)
        kind = ZRDownloaderRegistry::downloaderClassNamed(HTTPDirectDownloader::className);
    if (!kind)
        return;
    ZRDownloader* downloader = kind->make(url, {}, ZRServerHints { suggestedName, mimeType });
    if (page.isValid())
        downloader->setRefererURL(page);
    // Query and user info are left out of the log, as they can carry tokens and passwords.
    ZRLog(QStringLiteral("A page's download goes to the queue: %1").arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
    ZRIntakeEngine::shared().addDownloaders({ downloader });
}
