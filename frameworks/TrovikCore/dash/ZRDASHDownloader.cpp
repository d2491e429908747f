#include "TrovikCore/dash/ZRDASHDownloader.h"

#include "TrovikCore/dash/ZRDASHManifest.h"
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/postprocessing/ZRFFmpegRunner.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRProgressText.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 manifestLimit = 4 * 1024 * 1024;

bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QByteArray refererHeader(const ZRDownloader& downloader)
{
    return downloader.refererURL() ? downloader.refererURL()->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
}
} // namespace

ZRDownloaderClass ZRDASHDownloader::downloaderClassDescription()
{
    return ZRDownloaderClass::of<ZRDASHDownloader>(&ZRDASHDownloader::isDASHURL, &ZRDASHDownloader::isDASHContentType, true);
}

void ZRDASHDownloader::registerKind() { ZRDownloaderRegistry::registerDownloaderClass(downloaderClassDescription()); }

bool ZRDASHDownloader::isDASHURL(const QUrl& url)
{
    return isWebLink(url) && ZRVideoQuality::formatFromString(QFileInfo(url.path()).suffix()) == ZRVideoQuality::Format::DASH;
}

bool ZRDASHDownloader::isDASHContentType(const QString& contentType)
{
    return contentType.trimmed().compare(QLatin1String("application/dash+xml"), Qt::CaseInsensitive) == 0;
}

QStringList ZRDASHDownloader::ffmpegArguments(const QUrl& manifestURL, const QString& outputPath, const std::optional<QUrl>& referer)
{
    QStringList arguments { QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-nostats"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
        // A manifest must not make ffmpeg read local files or other protocols.
        QStringLiteral("-protocol_whitelist"), QStringLiteral("http,https,tcp,tls") };
    if (referer && referer->isValid())
        arguments << QStringLiteral("-headers") << QStringLiteral("Referer: %1\r\n").arg(referer->toString(QUrl::FullyEncoded));
    arguments << QStringLiteral("-i") << manifestURL.toString(QUrl::FullyEncoded) << QStringLiteral("-sn") << QStringLiteral("-dn")
              << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-f") << QStringLiteral("mp4") << QStringLiteral("-y")
              << QStringLiteral("file:") + QFileInfo(outputPath).absoluteFilePath();
    return arguments;
}

ZRDASHDownloader::ZRDASHDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent)
    : ZRDownloader(url, qualities, parent)
{
}

ZRDASHDownloader::~ZRDASHDownloader() { suspendTransfer(); }

bool ZRDASHDownloader::remuxesToMP4() const { return ZREnginePreferences::forceHLSAndDASHReencode.get(); }

void ZRDASHDownloader::prepareDownload(const std::optional<ZRVideoQuality>&)
{
    readManifest([this](const std::optional<ZRError>& error) { preparationFinished(error); });
}

void ZRDASHDownloader::readManifest(std::function<void(const std::optional<ZRError>&)> done)
{
    if (!isWebLink(url())) {
        done(ZRError { ZRError::ErrorType::UnsupportedLink, Localized("Only web links can be downloaded.") });
        return;
    }
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), url(), refererHeader(*this), this,
        [this, done](const ZRResourceFetchResult& result) { done(manifestFetched(result)); }, manifestLimit);
}

std::optional<ZRError> ZRDASHDownloader::manifestFetched(const ZRResourceFetchResult& result)
{
    if (!result.ok)
        return ZRError { ZRError::ErrorType::ConnectionFailure, result.errorMessage };
    const std::optional<ZRDASHManifest> manifest = ZRDASHManifest::parse(result.body);
    if (!manifest)
        return ZRError { ZRError::ErrorType::Unknown, Localized("The stream's manifest could not be read.") };
    if (manifest->isProtected)
        return ZRError { ZRError::ErrorType::ProtectedContent, Localized("This stream is protected and cannot be downloaded.") };
    if (!isWebLink(result.finalURL))
        return ZRError { ZRError::ErrorType::UnsupportedLink, Localized("Only web links can be downloaded.") };
    ZRVideoQuality stream;
    stream.format = ZRVideoQuality::Format::DASH;
    stream.url = result.finalURL;
    setQualities({ { stream }, subtitleQualities() });
    setSelectedQuality(stream);
    m_duration = manifest->duration;
    m_manifestRead = true;
    Metadata named = metadata();
    if (!named.title)
        named.title = displayTitle();
    if (!named.duration && m_duration)
        named.duration = m_duration;
    setMetadata(named);
    return std::nullopt;
}

void ZRDASHDownloader::beginTransfer()
{
    if (m_manifestRead) {
        runFFmpeg();
        return;
    }
    // Started without preparing (a saved queue): the manifest is checked all the same.
    readManifest([this](const std::optional<ZRError>& error) {
        if (state() != State::Downloading)
            return;
        if (error)
            finish(error);
        else
            runFFmpeg();
    });
}

void ZRDASHDownloader::runFFmpeg()
{
    const std::optional<ZRFFmpegLocator::Tools> tools = ZRFFmpegLocator::locate();
    if (!tools) {
        finish(ZRError { ZRError::ErrorType::Unknown, ZRFFmpegLocator::notFoundMessage() });
        return;
    }
    if (const std::optional<ZRError> error = chooseTarget()) {
        finish(error);
        return;
    }
    m_runner = new ZRFFmpegRunner(this);
    connect(m_runner, &ZRFFmpegRunner::progress, this, &ZRDASHDownloader::ffmpegProgressed);
    connect(m_runner, &ZRFFmpegRunner::finished, this,
        [this](const ZRFFmpegRunner::Result& result) { ffmpegFinished(result.succeeded, result.errorText); });
    m_runner->start(tools->ffmpeg, ffmpegArguments(selectedQuality()->url, partialFilePath(), refererURL()));
}

void ZRDASHDownloader::ffmpegProgressed(double seconds)
{
    const qint64 bytes = QFileInfo(partialFilePath()).size();
    const bool knowsDuration = m_duration && *m_duration > 0;
    const double fraction = knowsDuration ? qBound(0.0, seconds / *m_duration, 1.0) : -1;
    QString text = ZRProgressText::byteCountText(bytes);
    if (knowsDuration)
        text = Localized("%1 – %2 of %3").arg(text, ZRProgressText::durationText(qint64(seconds)), ZRProgressText::durationText(qint64(*m_duration)));
    setProgress({ fraction, text }, { bytes, -1 });
}

void ZRDASHDownloader::ffmpegFinished(bool succeeded, const QString& errorText)
{
    if (m_runner)
        m_runner->deleteLater();
    m_runner = nullptr;
    if (state() != State::Downloading)
        return;
    if (!succeeded) {
        if (!ZREnginePreferences::keepsFilesOfFailedDownloads.get())
            removePartialFile();
        finish(ZRError { ZRError::ErrorType::RetryableFailure, Localized("The stream could not be downloaded: %1").arg(errorText) });
        return;
    }
    if (!QFile::rename(partialFilePath(), fileURL().toLocalFile())) {
        finish(ZRError { ZRError::ErrorType::DestinationUnavailable, Localized("The file could not be moved to %1.").arg(fileURL().toLocalFile()) });
        return;
    }
    transferCompleted();
}

void ZRDASHDownloader::suspendTransfer()
{
    if (!m_runner)
        return;
    // Deleting the runner ends ffmpeg and waits for it, so nothing writes to the file afterwards.
    ZRFFmpegRunner* runner = std::exchange(m_runner, nullptr);
    runner->disconnect(this);
    delete runner;
    removePartialFile();
}

void ZRDASHDownloader::writeJson(QJsonObject& object) const
{
    object.insert(QStringLiteral("manifestRead"), m_manifestRead);
    if (m_duration)
        object.insert(QStringLiteral("duration"), *m_duration);
}

void ZRDASHDownloader::readJson(const QJsonObject& object)
{
    m_manifestRead = object.value(QStringLiteral("manifestRead")).toBool() && selectedQuality().has_value();
    if (object.value(QStringLiteral("duration")).isDouble())
        m_duration = object.value(QStringLiteral("duration")).toDouble();
}
