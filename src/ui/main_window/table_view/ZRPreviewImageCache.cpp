/*
 * Looks up and loads images by URL. load() queues every caller as a waiter, and the first one for
 * a URL picks the source: the memory cache, a local file or the network. Each route ends in
 * deliver(), which stores a good image and calls the waiters, with a null image on failure.
 * Completions run from the event loop, after load() has returned.
 */
#include "ZRPreviewImageCache.h"

#include "TrovikCore/downloader/ZRDownloaderMetadata.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

ZRPreviewImageCache& ZRPreviewImageCache::shared()
{
    static ZRPreviewImageCache cache;
    return cache;
}

QImage ZRPreviewImageCache::image(const ZRDownloaderMetadata& metadata) const
{
    if (!metadata.previewImageURL)
        return QImage();
    const QImage* cached = m_images.object(*metadata.previewImageURL);
    return cached ? *cached : QImage();
}

void ZRPreviewImageCache::load(const ZRDownloaderMetadata& metadata, QObject* context,
    std::function<void(const QImage&)> completion)
{
    const QUrl url = metadata.previewImageURL.value_or(QUrl());
    // Must be read before operator[] below creates the entry.
    const bool alreadyLoading = m_waiters.contains(url);
    m_waiters[url].append(Waiter { context, std::move(completion) });
    if (alreadyLoading)
        return;
    if (const QImage* cached = m_images.object(url)) {
        // Copied because the cache may evict its object before the timer fires.
        const QImage image = *cached;
        QTimer::singleShot(0, this, [this, url, image] { deliver(url, image); });
        return;
    }
    if (url.isLocalFile()) {
        // Only a regular file of a picture's size: never a device or a pipe.
        const QFileInfo info(url.toLocalFile());
        QFile file(info.filePath());
        QImage image;
        if (info.isFile() && info.size() <= maximumImageBytes && file.open(QIODevice::ReadOnly))
            image = QImage::fromData(file.read(maximumImageBytes));
        QTimer::singleShot(0, this, [this, url, image] { deliver(url, image); });
        return;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        QTimer::singleShot(0, this, [this, url] { deliver(url, QImage()); });
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, ZRNetworkAccess::userAgent());
    QNetworkReply* reply = ZRNetworkAccess::manager()->get(request);
    // abort() ends in finished with an error, so an oversized answer reaches the waiters as a null
    // image.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] { finish(url, reply); });
}

void ZRPreviewImageCache::finish(const QUrl& url, QNetworkReply* reply)
{
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image = QImage::fromData(reply->readAll());
    deliver(url, image);
}

void ZRPreviewImageCache::deliver(const QUrl& url, const QImage& image)
{
    // Failures are not stored, so a later load() tries again. The cache owns the copy, and at cost
    // 1 each it holds up to 200 images.
    if (!image.isNull())
        m_images.insert(url, new QImage(image), 1);
    // Taken out before the calls, so a completion that loads the same URL starts a new load
    // instead of joining a list that is already being served.
    const QList<Waiter> waiters = m_waiters.take(url);
    for (const Waiter& waiter : waiters)
        if (waiter.context)
            waiter.completion(image);
}
