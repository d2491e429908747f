#include "TrovikCore/downloader/ZRDownloader.h"

#include "TrovikCore/media/ZRSubtitleSaver.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"

#include <QImage>
#include <QJsonDocument>
#include <QSaveFile>

namespace {
constexpr qint64 imageLimit = 20 * 1024 * 1024;

ZRError writeError(const QString& filePath) { return { ZRError::ErrorType::DestinationUnavailable, Localized("%1 could not be written.").arg(filePath) }; }

QByteArray refererOf(const ZRDownloader& downloader)
{
    return downloader.refererURL() ? downloader.refererURL()->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
}
} // namespace

void ZRDownloader::writeThumbnailJPEG(const QString& filePath, std::function<void(const std::optional<ZRError>&)> completion)
{
    if (!m_metadata.previewImageURL || !m_metadata.previewImageURL->isValid()) {
        completion(ZRError { ZRError::ErrorType::Unknown, Localized("The download has no thumbnail image.") });
        return;
    }
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), *m_metadata.previewImageURL, refererOf(*this), this,
        [filePath, completion](const ZRResourceFetchResult& result) {
            if (!result.ok) {
                completion(ZRError { ZRError::ErrorType::ConnectionFailure, result.errorMessage });
                return;
            }
            // Decoded and encoded again: whatever the site served, the file is a JPEG.
            QImage image;
            if (!image.loadFromData(result.body)) {
                completion(ZRError { ZRError::ErrorType::Unknown, Localized("The thumbnail image could not be read.") });
                return;
            }
            QSaveFile file(filePath);
            if (!file.open(QIODevice::WriteOnly) || !image.convertToFormat(QImage::Format_RGB32).save(&file, "JPEG", 90) || !file.commit()) {
                completion(writeError(filePath));
                return;
            }
            completion(std::nullopt);
        }, imageLimit);
}

std::optional<ZRError> ZRDownloader::writeMetadataJSON(const QString& filePath) const
{
    QSaveFile file(filePath);
    const QByteArray json = QJsonDocument(m_metadata.dictionaryRepresentation()).toJson(QJsonDocument::Compact);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return writeError(filePath);
    return std::nullopt;
}

void ZRDownloader::downloadSubtitlesToFile(const ZRSubtitleQuality& track, const QString& filePath,
    std::function<void(const std::optional<ZRError>&)> completion)
{
    auto* saver = new ZRSubtitleSaver(ZRNetworkAccess::manager(), this);
    connect(saver, &ZRSubtitleSaver::finished, this, [saver, completion](const ZRSubtitleSaver::Result& result) {
        saver->deleteLater();
        if (result.errors.isEmpty())
            completion(std::nullopt);
        else
            completion(ZRError { ZRError::ErrorType::Unknown, result.errors.join(u'\n') });
    });
    saver->saveTo(track, filePath, refererOf(*this));
}
