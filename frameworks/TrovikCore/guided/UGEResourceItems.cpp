/*
 * Implements the results the browser window lists: how they are named, and how one that wraps a
 * downloader owns it. The downloader is held until it is taken for the queue; if the result goes
 * first, its deletion is left to the event loop.
 */
#include "TrovikCore/guided/UGEResourceItems.h"

#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/page/ZRPageDownloader.h"
#include "ZRCore/ZRLocalization.h"

// An address whose path ends in a slash has no file name, so the host stands in as the name.
UGEExtractedItem::UGEExtractedItem(const QUrl& url, const UGEBrowserContext& context)
    : m_url(url)
    , m_context(context)
    , m_originalName(url.fileName().isEmpty() ? url.host() : url.fileName())
{
}

UGEExtractedItem::~UGEExtractedItem() = default;

QString UGEExtractedItem::displayName() const { return m_customTitle.value_or(m_originalName); }

// The base class reads the address from the downloader, so it must not be null. Ownership passes
// to the item here.
UGEDownloaderItem::UGEDownloaderItem(ZRDownloader* downloader, const UGEBrowserContext& context,
    const std::optional<QUrl>& originalRequest, const std::optional<QString>& customTitle)
    : UGEExtractedItem(downloader->url(), context)
    , m_downloader(downloader)
    , m_originalRequest(originalRequest)
{
    setCustomTitle(customTitle);
}

UGEDownloaderItem::~UGEDownloaderItem() = default;

// Results may go while the downloader is still busy answering a signal.
void UGEDownloaderItem::Deleter::operator()(ZRDownloader* downloader) const { downloader->deleteLater(); }

// An unknown class name is returned unchanged, so the caller still has something to show.
QString UGEDownloaderItem::displayNameOfDownloaderClass(const QString& className)
{
    if (className == HTTPDirectDownloader::className)
        return Localized("Direct Downloader");
    if (className == ZRHLSDownloader::className)
        return Localized("HLS Stream");
    if (className == ZRDASHDownloader::className)
        return Localized("DASH Stream");
    if (className == ZRPageDownloader::className)
        return Localized("Web Page");
    return className;
}
