/*
 * Writes the files that accompany a download: its thumbnail as a JPEG, its metadata as JSON and a
 * single subtitle track. The metadata is written before the call returns, while thumbnails and
 * subtitles are fetched first and report through a completion callback. writeCompanionFiles joins
 * the first two after a successful download, and there a failure is logged without changing the
 * download's result.
 */
#include "TrovikCore/downloader/ZRDownloader.h"

#include "TrovikCore/media/ZRSubtitleSaver.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QSaveFile>

namespace {
// 20 * 1024 * 1024 is 20,971,520 bytes, handed to the fetch as its limit.
constexpr qint64 imageLimit = 20 * 1024 * 1024;

ZRError writeError(const QString& filePath) { return { ZRError::ErrorType::DestinationUnavailable, Localized("%1 could not be written.").arg(filePath) }; }

QByteArray refererOf(const ZRDownloader& downloader)
{
    return downloader.refererURL() ? downloader.refererURL()->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
}
} // namespace

void ZRDownloader::writeThumbnailJPEG(const QString& filePath, std::function<void(const std::optional<ZRError>&)> completion)
{
    // Here the completion runs before the function returns, so callers must be ready for an answer
    // at once.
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
            // JPEG has no transparency, hence the conversion to a format without alpha. QSaveFile
            // writes to a temporary file and puts it in place on commit, so a failure at any step
            // leaves no half-written image.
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
    // The written length is compared with the whole text, so a short write counts as a failure and
    // is never committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return writeError(filePath);
    return std::nullopt;
}

void ZRDownloader::downloadSubtitlesToFile(const ZRSubtitleQuality& track, const QString& filePath,
    std::function<void(const std::optional<ZRError>&)> completion)
{
    // Each call has a saver of its own, which is deleted later because its signal is still being
    // delivered when the lambda runs.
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

// Beside a finished file, as the Destination settings ask: "<name>.json" with the metadata and
// "<name>.jpg" with the thumbnail. A file already there is left as it is.
void ZRDownloader::writeCompanionFiles()
{
    const QFileInfo file(m_fileURL.toLocalFile());
    // Without a target, or when the target is no regular file, there is nothing to put companions
    // beside.
    if (m_fileURL.isEmpty() || !file.isFile())
        return;
    // Only the last suffix goes: "talk.one.mp4" gets "talk.one.json" and "talk.one.jpg".
    const QString stem = file.absolutePath() + u'/' + file.completeBaseName();
    // exists() follows symbolic links and calls a dangling one absent, so links are tested
    // separately and their names count as taken.
    const auto isFree = [](const QString& path) { return !QFileInfo(path).exists() && !QFileInfo(path).isSymLink(); };
    if (ZREnginePreferences::writeMetadataIntoExternalFile.get() && isFree(stem + QStringLiteral(".json"))) {
        if (const std::optional<ZRError> error = writeMetadataJSON(stem + QStringLiteral(".json")))
            ZRLog(error->message);
    }
    if (ZREnginePreferences::saveThumbnails.get() && m_metadata.previewImageURL && isFree(stem + QStringLiteral(".jpg"))) {
        // The fetch may end after the download is already marked as finished.
        writeThumbnailJPEG(stem + QStringLiteral(".jpg"), [](const std::optional<ZRError>& error) {
            if (error)
                ZRLog(QStringLiteral("The thumbnail was not saved: %1").arg(error->message));
        });
    }
}
