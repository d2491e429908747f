/*
 * Carries one search hit and fetches its preview image on demand. loadPreviewImage() starts one
 * asynchronous download, and its finished handler passes a decoded image to setPreviewImage(),
 * which stores it before telling observers.
 */
#include "TrovikCore/search/ZRSearchResult.h"

#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "ZRCore/ZRNotificationCenter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
constexpr int previewImageTimeoutMilliseconds = 15'000;
constexpr qint64 previewImageMaximumSize = 8 * 1024 * 1024;
} // namespace

ZRSearchResult::ZRSearchResult(QString title, std::optional<QUrl> url, QString searchEngineName)
    : m_title(std::move(title))
    , m_url(std::move(url))
    , m_searchEngineName(std::move(searchEngineName))
{
}

void ZRSearchResult::setPreviewImage(const QImage& image)
{
    m_previewImage = image;
    ZRNotificationCenter::defaultCenter().post(didLoadPreviewImageNotification, this);
}

void ZRSearchResult::loadPreviewImage()
{
    // A null image means nothing was loaded yet, so a failed fetch may be tried again, while a
    // running or successful one is not repeated.
    if (!m_previewImageURL || m_loadingPreviewImage || !m_previewImage.isNull())
        return;
    const QString scheme = m_previewImageURL->scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return;
    m_loadingPreviewImage = true;
    QNetworkRequest request(*m_previewImageURL);
    request.setTransferTimeout(previewImageTimeoutMilliseconds);
    QNetworkReply* reply = ZRNetworkAccess::manager()->get(request);
    // Aborting makes finished fire with an error, so an image over 8 MiB (8388608 bytes) is
    // dropped below.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received) {
        if (received > previewImageMaximumSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_loadingPreviewImage = false;
        QImage image;
        if (reply->error() == QNetworkReply::NoError && image.loadFromData(reply->readAll()))
            setPreviewImage(image);
    });
}
