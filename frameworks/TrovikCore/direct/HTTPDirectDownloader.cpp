/*
 * Fetches one file over HTTP with a ZRHTTPTransfer that writes to the partial path, then renames
 * the result to the target. beginTransfer picks the target and starts the transfer; its progress
 * signal leads to transferProgressed and its finished signal to transferFinished, which turns the
 * result into an error or a move into place. m_transfer is cleared as soon as a transfer is
 * suspended or done, and the speed, the waiting text and the final byte counts are read through
 * it. The server's hints and the link together supply the title and the extension.
 */
#include "TrovikCore/direct/HTTPDirectDownloader.h"

#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TrovikCore/transfer/ZRBandwidthThrottle.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRProgressText.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {
constexpr qint64 progressIntervalMs = 250;

ZRVideoQuality::Format formatOfPath(const QString& path)
{
    return ZRVideoQuality::formatFromString(QFileInfo(path).suffix());
}

// Streams and manifests are other kinds' work, not a file to fetch as it is.
bool isPlainFileFormat(ZRVideoQuality::Format format)
{
    return format != ZRVideoQuality::Format::Unknown && format != ZRVideoQuality::Format::Other
        && format != ZRVideoQuality::Format::HLS && format != ZRVideoQuality::Format::DASH;
}
} // namespace

ZRDownloaderClass HTTPDirectDownloader::downloaderClassDescription()
{
    return ZRDownloaderClass::of<HTTPDirectDownloader>(&HTTPDirectDownloader::isDirectMediaURL, &HTTPDirectDownloader::isDirectMediaContentType, true);
}

void HTTPDirectDownloader::registerKind() { ZRDownloaderRegistry::registerDownloaderClass(downloaderClassDescription()); }

bool HTTPDirectDownloader::isDirectMediaURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // Only the path is looked at, so a query plays no part: "/clip.mp4?x=1" is judged by "mp4".
    return isPlainFileFormat(formatOfPath(url.path()));
}

bool HTTPDirectDownloader::isDirectMediaContentType(const QString& contentType)
{
    static const QStringList streamTypes { QStringLiteral("application/vnd.apple.mpegurl"), QStringLiteral("application/x-mpegurl"),
        QStringLiteral("audio/mpegurl"), QStringLiteral("audio/x-mpegurl"), QStringLiteral("application/dash+xml") };
    const QString type = contentType.trimmed().toLower();
    // The stream types go first because two of them, "audio/mpegurl" and "audio/x-mpegurl", would
    // pass the "audio/" test below.
    if (streamTypes.contains(type))
        return false;
    return type.startsWith(QLatin1String("video/")) || type.startsWith(QLatin1String("audio/")) || type.startsWith(QLatin1String("image/"));
}

HTTPDirectDownloader::HTTPDirectDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent)
    : ZRDownloader(url, qualities, parent)
{
    // Without qualities from the caller, the link itself becomes the one quality and is selected,
    // because the base constructor had nothing to select.
    if (qualities.videoQualities.isEmpty()) {
        ZRVideoQuality quality;
        quality.format = formatOfPath(url.path());
        quality.url = url;
        setQualities({ { quality }, qualities.subtitleQualities });
        setSelectedQuality(quality);
    }
    // A plain file has no title of its own; the queue shows its name until something better comes.
    nameAfterLinkUnlessTitled();
}

HTTPDirectDownloader::~HTTPDirectDownloader()
{
    // Disconnects and cancels the transfer while this class's members still exist; as a child
    // object it would otherwise live on until QObject's destructor.
    if (m_transfer)
        suspendTransfer();
}

double HTTPDirectDownloader::currentSpeed() const
{
    return m_transfer && state() == State::Downloading ? m_transfer->bytesPerSecond() : 0;
}

QString HTTPDirectDownloader::fileNamePathExtension() const
{
    // The server's name is tried before the link, and a suffix counts here only when its format is
    // known. An unknown one is used at the very end, so that a script's suffix in the link does
    // not beat the quality's format or the content type.
    for (const QString& path : { m_suggestedFileName, url().path() }) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (!suffix.isEmpty() && formatOfPath(path) != ZRVideoQuality::Format::Unknown)
            return suffix;
    }
    const QString fromQuality = ZRDownloader::fileNamePathExtension();
    if (!fromQuality.isEmpty())
        return fromQuality;
    const QMimeType type = QMimeDatabase().mimeTypeForName(m_contentType);
    if (type.isValid() && !type.preferredSuffix().isEmpty())
        return type.preferredSuffix();
    const QString suffix = QFileInfo(m_suggestedFileName.isEmpty() ? url().path() : m_suggestedFileName).suffix().toLower();
    return suffix.isEmpty() ? QStringLiteral("bin") : suffix;
}

void HTTPDirectDownloader::setServerHints(const QString& suggestedFileName, const QString& contentType)
{
    // Read before m_suggestedFileName changes, since nameFromLink depends on it; afterwards the
    // title would be compared with the new name and never match the old one.
    const QString previousName = nameFromLink();
    // Keeps only the last path segment of the suggestion: "a/b.mp4" becomes "b.mp4".
    m_suggestedFileName = QFileInfo(suggestedFileName).fileName();
    m_contentType = contentType;
    // A title that was only the link's name follows the server's better suggestion.
    if (metadata().title == previousName) {
        Metadata renamed = metadata();
        // Clearing the title lets nameAfterLinkUnlessTitled fill it again. Listeners are therefore
        // told twice, first of metadata without a title and then of the new name.
        renamed.title.reset();
        setMetadata(renamed);
    }
    nameAfterLinkUnlessTitled();
}

void HTTPDirectDownloader::nameAfterLinkUnlessTitled()
{
    if (metadata().title && !metadata().title->isEmpty())
        return;
    Metadata named = metadata();
    named.title = nameFromLink();
    setMetadata(named);
}

void HTTPDirectDownloader::prepareDownload(const std::optional<ZRVideoQuality>& previousSelection)
{
    // The title is set before the base class ends the preparation, so whoever hears of the new
    // state already finds a name.
    if (!metadata().title) {
        Metadata named = metadata();
        named.title = displayTitle();
        setMetadata(named);
    }
    ZRDownloader::prepareDownload(previousSelection);
}

QString HTTPDirectDownloader::displayTitle() const
{
    if (metadata().title && !metadata().title->isEmpty())
        return *metadata().title;
    return nameFromLink();
}

QString HTTPDirectDownloader::nameFromLink() const
{
    const QString name = m_suggestedFileName.isEmpty() ? url().fileName(QUrl::FullyDecoded) : m_suggestedFileName;
    // Only the last suffix is dropped: "my.clip.mp4" gives "my.clip". A link that ends in a slash
    // gives an empty base, and the host stands in for it.
    const QString base = QFileInfo(name).completeBaseName();
    return base.isEmpty() ? url().host() : base;
}

void HTTPDirectDownloader::beginTransfer()
{
    if (const std::optional<ZRError> error = chooseTarget()) {
        finish(error);
        return;
    }
    ZRHTTPTransfer::Options options;
    // The chosen quality's link comes before the download's own, which serves when no quality is
    // selected or its link is not valid.
    options.url = selectedQuality() && selectedQuality()->url.isValid() ? selectedQuality()->url : url();
    options.partialFilePath = partialFilePath();
    if (refererURL())
        options.referer = refererURL()->toString(QUrl::FullyEncoded).toUtf8();
    // With chunked downloads off one connection is asked for; with them on, a setting of 0 still
    // asks for one.
    options.maximumConnections = limitedConnections(ZREnginePreferences::areChunkedDownloadsEnabled.get()
            ? qMax(1, ZREnginePreferences::maximumNumberOfConnectionsPerDownload.get())
            : 1);
    // No manager of our own: the transfer takes one of the pool, so downloads from one host never queue for connections.
    m_transfer = new ZRHTTPTransfer(options, nullptr, &ZRBandwidthThrottle::shared(), this);
    connect(m_transfer, &ZRHTTPTransfer::progressChanged, this, &HTTPDirectDownloader::transferProgressed);
    connect(m_transfer, &ZRHTTPTransfer::finished, this, &HTTPDirectDownloader::transferFinished);
    // Keeps a clock left over from an earlier transfer from holding back the first report of this
    // one.
    m_sinceLastReport.invalidate();
    m_transfer->start();
    // Shows the last known byte counts at once, so a continued download does not look empty until
    // the transfer reports.
    reportProgress(sizeInformation().received, sizeInformation().total);
}

void HTTPDirectDownloader::suspendTransfer()
{
    if (!m_transfer)
        return;
    // The member is cleared and the signals are cut before cancel. stop() calls this while the
    // state is still Downloading, so a finished signal sent by the cancelling would be taken for
    // the download's own end. The deletion is deferred because the call may come from within one
    // of the transfer's signals.
    ZRHTTPTransfer* transfer = m_transfer;
    m_transfer = nullptr;
    transfer->disconnect(this);
    transfer->cancel();
    transfer->deleteLater();
}

void HTTPDirectDownloader::transferProgressed(qint64 received, qint64 total)
{
    // Reports are at least 250 ms apart: after one at 0 ms, the next at 100 ms is dropped and one
    // at 260 ms goes through. The report where received equals total passes regardless, so the end
    // is not lost.
    if (m_sinceLastReport.isValid() && m_sinceLastReport.elapsed() < progressIntervalMs && received != total)
        return;
    reportProgress(received, total);
}

void HTTPDirectDownloader::reportProgress(qint64 received, qint64 total)
{
    m_sinceLastReport.start();
    // An unknown (negative) or zero total gives a fraction of 0 rather than a division by zero.
    const double fraction = total > 0 ? double(received) / double(total) : 0;
    const QString text = m_transfer && m_transfer->isWaitingForConnection()
        ? Localized("Waiting for a connection…")
        : ZRProgressText::transferText(received, total, currentSpeed());
    setProgress({ fraction, text }, { received, total });
}

void HTTPDirectDownloader::transferFinished(const ZRHTTPTransfer::Result& result)
{
    // The counts are read before the transfer is let go; if it is gone already, the last reported
    // ones serve.
    ZRHTTPTransfer* transfer = m_transfer;
    const qint64 received = transfer ? transfer->bytesReceived() : sizeInformation().received;
    const qint64 total = transfer ? transfer->totalBytes() : sizeInformation().total;
    if (transfer) {
        // The transfer's content type only fills a gap; a type from an earlier hint is kept. It
        // must be in place before the completion asks for anything that depends on it.
        if (m_contentType.isEmpty())
            m_contentType = transfer->contentType();
        m_transfer = nullptr;
        transfer->deleteLater();
    }
    // A result that arrives after the download was paused or ended is dropped, but only once the
    // transfer has been released.
    if (state() != State::Downloading)
        return;

    using Kind = ZRHTTPTransfer::Result::Kind;
    std::optional<ZRError> error;
    switch (result.kind) {
    case Kind::Success:
        // A failed move becomes the download's error, just as a failed transfer does.
        error = moveIntoPlace();
        break;
    case Kind::ConnectionFailure:
        error = ZRError { ZRError::ErrorType::ConnectionFailure, result.message };
        break;
    case Kind::RetryableServerError:
        error = ZRError { ZRError::ErrorType::RetryableFailure, result.message };
        break;
    case Kind::HTTPError:
        // 404 and 410 say that the file is not there, and are told apart from statuses such as
        // 403.
        error = ZRError { result.httpStatus == 404 || result.httpStatus == 410 ? ZRError::ErrorType::NotFound
                                                                                : ZRError::ErrorType::HTTPError,
            result.message };
        break;
    case Kind::LocalWriteError:
        error = ZRError { ZRError::ErrorType::DestinationUnavailable, result.message };
        break;
    case Kind::Cancelled:
        error = ZRError { ZRError::ErrorType::Cancelled, result.message };
        break;
    }
    if (!error) {
        // The size is taken from the moved file, as the server may never have named a total.
        // fileURL is read again because moveIntoPlace may have changed it.
        const qint64 size = QFileInfo(fileURL().toLocalFile()).size();
        setProgress({ 1.0, ZRProgressText::byteCountText(size) }, { size, size });
    } else {
        // The bar and its text stay where they were; only the byte counts are brought up to date.
        setProgress({ progress().fraction, progress().text }, { received, total });
        // What a retry may continue stays; the rest, an empty partial file included, is not worth keeping.
        if ((!error->isRetryable() || received <= 0) && !ZREnginePreferences::keepsFilesOfFailedDownloads.get())
            discardPartialData();
        finish(error);
        return;
    }
    transferCompleted();
}

void HTTPDirectDownloader::discardPartialData()
{
    // The base class stops the transfer before it removes the partial file.
    ZRDownloader::discardPartialData();
    // The ranges saved beside the partial file go with it.
    if (const QString partial = partialFilePath(); !partial.isEmpty())
        ZRHTTPTransfer::discardPartialFile(partial);
}

std::optional<ZRError> HTTPDirectDownloader::moveIntoPlace()
{
    // Taken before setFileURL, because the partial path is derived from the target. If "clip.mp4"
    // has appeared meanwhile, "clip.mp4.part" is still the file to move, whatever name the target
    // gets.
    const QString partial = partialFilePath();
    QString target = fileURL().toLocalFile();
    // Never overwrite: a file that appeared under the name meanwhile keeps it.
    if (QFile::exists(target))
        target = ZRFileNameBuilder::uniqueTargetPath(QFileInfo(target).absolutePath(), QFileInfo(target).fileName());
    if (!QFile::rename(partial, target))
        return ZRError { ZRError::ErrorType::DestinationUnavailable, Localized("The file could not be moved to %1.").arg(target) };
    setFileURL(QUrl::fromLocalFile(target));
    return std::nullopt;
}

void HTTPDirectDownloader::writeJson(QJsonObject& object) const
{
    object.insert(QStringLiteral("suggestedFileName"), m_suggestedFileName);
    object.insert(QStringLiteral("contentType"), m_contentType);
}

void HTTPDirectDownloader::readJson(const QJsonObject& object)
{
    // restore calls this after the saved metadata is back, so a saved title that differs from the
    // link's name is kept.
    setServerHints(object.value(QStringLiteral("suggestedFileName")).toString(), object.value(QStringLiteral("contentType")).toString());
}
