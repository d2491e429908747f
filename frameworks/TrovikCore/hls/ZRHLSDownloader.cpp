#include "TrovikCore/hls/ZRHLSDownloader.h"

#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/hls/ZRHLSPlaylist.h"
#include "TrovikCore/media/ZRQualitySelector.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRProgressText.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 playlistLimit = 4 * 1024 * 1024;

ZRError protectedError() { return { ZRError::ErrorType::ProtectedContent, Localized("This stream is protected and cannot be downloaded.") }; }

ZRVideoQuality qualityOf(const ZRHLSPlaylist::Variant& variant)
{
    ZRVideoQuality quality;
    quality.format = ZRVideoQuality::Format::HLS;
    quality.width = variant.width;
    quality.height = variant.height;
    quality.bitrate = int(variant.bandwidth / 1000);
    quality.url = variant.uri;
    if (!variant.codecs.isEmpty())
        quality.titleParts.append({ variant.codecs.join(QStringLiteral(", ")), false });
    return quality;
}

QByteArray refererHeader(const ZRDownloader& downloader)
{
    return downloader.refererURL() ? downloader.refererURL()->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
}
} // namespace

ZRDownloaderClass ZRHLSDownloader::downloaderClassDescription()
{
    return ZRDownloaderClass::of<ZRHLSDownloader>(&ZRHLSDownloader::isHLSURL, &ZRHLSDownloader::isHLSContentType, true);
}

void ZRHLSDownloader::registerKind() { ZRDownloaderRegistry::registerDownloaderClass(downloaderClassDescription()); }

bool ZRHLSDownloader::isHLSURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && ZRVideoQuality::formatFromString(QFileInfo(url.path()).suffix()) == ZRVideoQuality::Format::HLS;
}

bool ZRHLSDownloader::isHLSContentType(const QString& contentType)
{
    static const QStringList types { QStringLiteral("application/vnd.apple.mpegurl"), QStringLiteral("application/x-mpegurl"),
        QStringLiteral("audio/mpegurl"), QStringLiteral("audio/x-mpegurl") };
    return types.contains(contentType.trimmed().toLower());
}

ZRHLSDownloader::ZRHLSDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent)
    : ZRDownloader(url, qualities, parent)
{
}

ZRHLSDownloader::~ZRHLSDownloader() { suspendTransfer(); }

QString ZRHLSDownloader::fileNamePathExtension() const { return QStringLiteral("ts"); }

bool ZRHLSDownloader::remuxesToMP4() const { return !(isLiveRecording() && ZREnginePreferences::usesTSForLiveStreams.get()); }

bool ZRHLSDownloader::isLiveRecording() const { return selectedQuality() && selectedQuality()->isLive; }

void ZRHLSDownloader::prepareDownload(const std::optional<ZRVideoQuality>& previousSelection)
{
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), url(), refererHeader(*this), this,
        [this, previousSelection](const ZRResourceFetchResult& result) {
            if (!result.ok) {
                preparationFinished(ZRError { ZRError::ErrorType::ConnectionFailure, result.errorMessage });
                return;
            }
            playlistFetched(result.body, result.finalURL, previousSelection);
        }, playlistLimit);
}

void ZRHLSDownloader::playlistFetched(const QByteArray& body, const QUrl& finalURL, const std::optional<ZRVideoQuality>& previousSelection)
{
    const std::optional<ZRHLSPlaylist> playlist = ZRHLSPlaylist::parse(body, finalURL);
    if (!playlist) {
        preparationFinished(ZRError { ZRError::ErrorType::Unknown, Localized("The stream's playlist could not be read.") });
        return;
    }
    if (playlist->isProtected) {
        preparationFinished(protectedError());
        return;
    }
    ZRDownloadQualities found { {}, subtitleQualities() };
    if (playlist->isMaster) {
        for (const ZRHLSPlaylist::Variant& variant : playlist->variants)
            found.videoQualities.append(qualityOf(variant));
    } else {
        ZRVideoQuality single;
        single.format = ZRVideoQuality::Format::HLS;
        single.url = finalURL;
        single.isLive = playlist->isLive();
        found.videoQualities.append(single);
    }
    setQualities(found);
    m_playlistRead = true;
    if (previousSelection && found.videoQualities.contains(*previousSelection))
        setSelectedQuality(previousSelection);
    else
        setSelectedQuality(ZRQualitySelector::select(found.videoQualities));
    if (!metadata().title) {
        Metadata named = metadata();
        named.title = displayTitle();
        setMetadata(named);
    }
    preparationFinished();
}

void ZRHLSDownloader::beginTransfer()
{
    if (!selectedQuality()) {
        // Started without preparing (a saved queue, a page's rendition): read the playlist first.
        finish(ZRError { ZRError::ErrorType::RetryableFailure, Localized("The stream has not been read yet.") });
        return;
    }
    if (const std::optional<ZRError> error = chooseTarget()) {
        finish(error);
        return;
    }
    ZRHLSSegmentDownloader::Options options;
    options.maximumConcurrentSegments = qMax(1, ZREnginePreferences::maximumNumberOfConnectionsPerDownload.get());
    options.stopDate = automaticStopDate();
    options.resumeFrom = usableResumePoint();
    if (refererURL())
        options.headers.append({ QByteArray("Referer"), refererHeader(*this) });
    m_segments = new ZRHLSSegmentDownloader(ZRNetworkAccess::manager(), this);
    m_resumeURL = selectedQuality()->url;
    m_resume = options.resumeFrom;
    connect(m_segments, &ZRHLSSegmentDownloader::progress, this, [this](qint64 written, qint64 known, qint64 bytes) {
        if (m_segments)
            m_resume = m_segments->resumePoint();
        const double fraction = isLiveRecording() || known <= 0 ? -1 : double(written) / double(known);
        const QString text = isLiveRecording() ? Localized("Recording – %1").arg(ZRProgressText::byteCountText(bytes))
                                               : ZRProgressText::byteCountText(bytes);
        setProgress({ fraction, text }, { bytes, -1 });
    });
    connect(m_segments, &ZRHLSSegmentDownloader::finished, this, [this](const ZRHLSSegmentDownloader::Result& result) {
        segmentsFinished(int(result.outcome), result.errorText, result.isProtected);
    });
    m_segments->start(selectedQuality()->url, partialFilePath(), options);
}

std::optional<ZRHLSSegmentDownloader::ResumePoint> ZRHLSDownloader::usableResumePoint() const
{
    // Only the same stream continues, and only while the file still holds what was recorded.
    if (!m_resume || m_resumeURL != selectedQuality()->url || QFileInfo(partialFilePath()).size() < m_resume->bytesWritten)
        return std::nullopt;
    return m_resume;
}

void ZRHLSDownloader::segmentsFinished(int outcome, const QString& errorText, bool isProtected)
{
    if (m_segments)
        m_segments->deleteLater();
    m_segments = nullptr;
    if (state() != State::Downloading)
        return;
    if (outcome == int(ZRHLSSegmentDownloader::Outcome::Failed)) {
        if (!ZREnginePreferences::keepsFilesOfFailedDownloads.get())
            discardPartialData();
        finish(isProtected ? protectedError() : ZRError { ZRError::ErrorType::RetryableFailure, errorText });
        return;
    }
    if (!QFile::rename(partialFilePath(), fileURL().toLocalFile())) {
        finish(ZRError { ZRError::ErrorType::DestinationUnavailable, Localized("The file could not be moved to %1.").arg(fileURL().toLocalFile()) });
        return;
    }
    m_resume.reset();
    transferCompleted();
}

void ZRHLSDownloader::suspendTransfer()
{
    if (!m_segments)
        return;
    ZRHLSSegmentDownloader* segments = m_segments;
    m_segments = nullptr;
    segments->disconnect(this);
    segments->stop();
    m_resume = segments->resumePoint();
    segments->deleteLater();
}

void ZRHLSDownloader::automaticStopDateChanged()
{
    if (m_segments)
        m_segments->setStopDate(automaticStopDate());
}

bool ZRHLSDownloader::endRecording()
{
    if (!m_segments || !isLiveRecording())
        return false;
    ZRLog(QStringLiteral("Ending the recording of %1").arg(uuid()));
    m_segments->stop();
    return true;
}

void ZRHLSDownloader::writeJson(QJsonObject& object) const
{
    object.insert(QStringLiteral("playlistRead"), m_playlistRead);
    if (!m_resume)
        return;
    object.insert(QStringLiteral("resume"), QJsonObject {
        { QStringLiteral("url"), m_resumeURL.toString(QUrl::FullyEncoded) },
        { QStringLiteral("lastSequence"), m_resume->lastSequence },
        { QStringLiteral("segments"), m_resume->segmentsWritten },
        { QStringLiteral("bytes"), m_resume->bytesWritten },
        { QStringLiteral("initSection"), m_resume->initSectionKey },
    });
}

void ZRHLSDownloader::readJson(const QJsonObject& object)
{
    m_playlistRead = object.value(QStringLiteral("playlistRead")).toBool();
    const QJsonObject resume = object.value(QStringLiteral("resume")).toObject();
    const qint64 bytes = resume.value(QStringLiteral("bytes")).toInteger(-1);
    if (bytes <= 0)
        return;
    m_resumeURL = QUrl(resume.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    m_resume = ZRHLSSegmentDownloader::ResumePoint { resume.value(QStringLiteral("lastSequence")).toInteger(-1),
        resume.value(QStringLiteral("segments")).toInteger(), bytes, resume.value(QStringLiteral("initSection")).toString() };
}
