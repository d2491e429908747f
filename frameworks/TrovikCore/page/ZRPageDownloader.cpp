/*
 * Downloads the media found on a web page by fetching the page, extracting its items and handing
 * the real transfer to an inner downloader for HLS, DASH or a plain file. Preparation fills in
 * qualities, subtitles and metadata; further items on the page become separate downloaders of the
 * same class. The inner downloader is created at the first transfer and reused for pausing,
 * resuming and restarting, while its state changes and progress are mirrored outward. When saved,
 * it travels inside this object's JSON and is rebuilt only when a transfer begins.
 */
#include "TrovikCore/page/ZRPageDownloader.h"

#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/media/ZRQualitySelector.h"
#include "TrovikCore/page/ZRPageExtractor.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"

#include <QFileInfo>

namespace {
ZRVideoQuality::Format formatOf(const ZRPageMedia::Source& source)
{
    switch (source.kind) {
    case ZRPageMedia::Kind::HLS: return ZRVideoQuality::Format::HLS;
    case ZRPageMedia::Kind::DASH: return ZRVideoQuality::Format::DASH;
    default: break;
    }
    // The extension is read from the URL's path, so a query does not disturb it. Failing that, the
    // MIME subtype is tried: "video/mp4; codecs=x" is cut to "mp4".
    const ZRVideoQuality::Format byName = ZRVideoQuality::formatFromString(QFileInfo(source.url.path()).suffix());
    if (byName != ZRVideoQuality::Format::Unknown)
        return byName;
    return ZRVideoQuality::formatFromString(source.mimeType.section(u'/', 1).section(u';', 0, 0));
}

ZRVideoQuality qualityOf(const ZRPageMedia::Source& source)
{
    ZRVideoQuality quality;
    quality.format = formatOf(source);
    // An audio source can look like video or like nothing known, for example sound in a ".mp4"
    // file. Filing it as M4A makes isAudioOnly() true, so it ranks below real video.
    if (source.kind == ZRPageMedia::Kind::Audio && !quality.isAudioOnly())
        quality.format = ZRVideoQuality::Format::M4A;
    quality.width = source.width;
    quality.height = source.height;
    quality.url = source.url;
    if (!source.label.isEmpty())
        quality.titleParts.append({ source.label, false });
    return quality;
}

ZRSubtitleQuality trackOf(const ZRPageMedia::SubtitleTrack& track)
{
    ZRSubtitleQuality subtitle;
    subtitle.languageCode = track.languageCode;
    subtitle.name = track.label;
    subtitle.url = track.url;
    subtitle.isAutomatic = track.kind == QLatin1String("captions");
    subtitle.format = ZRSubtitleFormat::fromExtensionOrMimeType(QFileInfo(track.url.path()).suffix());
    // ZRSubtitleSelector::initialSelection prefers a track whose key is above 0, which is how the
    // page's default track gets chosen.
    subtitle.sortKey = track.isDefault ? 1 : 0;
    return subtitle;
}
} // namespace

ZRDownloaderClass ZRPageDownloader::downloaderClassDescription()
{
    return ZRDownloaderClass::of<ZRPageDownloader>({}, &ZRPageDownloader::isPageContentType, false);
}

void ZRPageDownloader::registerKind() { ZRDownloaderRegistry::registerDownloaderClass(downloaderClassDescription()); }

// Expects the bare type: the comparison is exact, so parameters such as a charset must already be
// removed.
bool ZRPageDownloader::isPageContentType(const QString& contentType)
{
    const QString type = contentType.trimmed().toLower();
    return type == QLatin1String("text/html") || type == QLatin1String("application/xhtml+xml");
}

ZRPageDownloader::ZRPageDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent)
    : ZRDownloader(url, qualities, parent)
{
}

ZRPageDownloader::~ZRPageDownloader() = default;

QString ZRPageDownloader::fileNamePathExtension() const
{
    // Once the file is there, what the inner download wrote.
    if (m_inner && m_inner->state() == State::Finished && !m_inner->error())
        return m_inner->fileNamePathExtension();
    // A stream's own extension would be that of its playlist, "m3u8" or "mpd", so "mp4" stands in
    // until the inner download has finished and can tell.
    if (selectedQuality() && (selectedQuality()->format == ZRVideoQuality::Format::HLS || selectedQuality()->format == ZRVideoQuality::Format::DASH))
        return QStringLiteral("mp4");
    return ZRDownloader::fileNamePathExtension();
}

void ZRPageDownloader::prepareDownload(const std::optional<ZRVideoQuality>& previousSelection)
{
    // Entries made by mediaFound, and downloads prepared before, already have their qualities, so
    // the page is not fetched again.
    if (!qualities().isEmpty()) {
        ZRDownloader::prepareDownload(previousSelection);
        return;
    }
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), url(), QByteArray(), this, [this](const ZRResourceFetchResult& result) {
        if (!result.ok) {
            const bool missing = result.httpStatus == 404 || result.httpStatus == 410;
            preparationFinished(ZRError { missing ? ZRError::ErrorType::NotFound : ZRError::ErrorType::ConnectionFailure, result.errorMessage });
            return;
        }
        // The final URL is passed on, so extraction and the referer use the address the page
        // really came from after redirects.
        pageFetched(result.body, result.finalURL);
    });
}

void ZRPageDownloader::pageFetched(const QByteArray& html, const QUrl& pageURL) { mediaFound(ZRPageExtractor::extract(html, pageURL), pageURL); }

void ZRPageDownloader::mediaFound(const ZRPageMedia& page, const QUrl& pageURL)
{
    // Tested before emptiness, so a protected page without usable items is reported as protected
    // and not as having no media.
    if (page.isProtected) {
        preparationFinished(ZRError { ZRError::ErrorType::ProtectedContent, Localized("The media on this page is protected and cannot be downloaded.") });
        return;
    }
    if (page.isEmpty()) {
        preparationFinished(ZRError { ZRError::ErrorType::NeedsUserGuidedExtraction,
            Localized("No media was found on this page. Try a user-guided extraction.") });
        return;
    }
    setRefererURL(pageURL);
    // The first item belongs to this object; isEmpty() has to rule out an empty page before
    // first() is reached.
    applyItem(page, page.items.first());
    QList<ZRDownloader*> others;
    for (qsizetype index = 1; index < page.items.size(); ++index) {
        // Each further item gets a downloader with the same page URL and this one's settings. It
        // has no parent here and is passed on through reportAdditionalDownloaders. Applying the
        // item now is what fills in its qualities.
        auto* entry = new ZRPageDownloader(url(), ZRDownloadQualities::empty());
        entry->setRefererURL(pageURL);
        entry->setCustomDestinationFolderURL(customDestinationFolderURL());
        entry->setPostprocessingOption(postprocessingOption());
        entry->setConnectionLimit(connectionLimit());
        entry->applyItem(page, page.items.at(index));
        Metadata metadata = entry->metadata();
        // Positions count from 1 and this object holds the first, so on a page of three items
        // index 1 becomes number 2 of 3.
        metadata.playlistInformation = Metadata::PlaylistInformation { int(index) + 1, int(page.items.size()), page.title, false };
        entry->setMetadata(metadata);
        others.append(entry);
    }
    // A page with a single item gets no playlist information.
    if (!others.isEmpty()) {
        Metadata metadata = this->metadata();
        metadata.playlistInformation = Metadata::PlaylistInformation { 1, int(page.items.size()), page.title, false };
        setMetadata(metadata);
    }
    preparationFinished();
    if (!others.isEmpty())
        reportAdditionalDownloaders(others);
}

void ZRPageDownloader::applyItem(const ZRPageMedia& page, const ZRPageMedia::Item& item)
{
    ZRDownloadQualities found;
    for (const ZRPageMedia::Source& source : item.sources)
        found.videoQualities.append(qualityOf(source));
    for (const ZRPageMedia::SubtitleTrack& track : item.subtitles)
        found.subtitleQualities.append(trackOf(track));
    setQualities(found);
    setSelectedQuality(ZRQualitySelector::select(found.videoQualities));
    // With "ask", a choice waits for the user rather than starting on its own.
    if (found.videoQualities.size() > 1 && ZREnginePreferences::qualitySelectionPreference.get() == ZRQualitySelectionPreference::Ask)
        setPriority(Priority::Manual);

    // Works on a copy of the metadata and writes it back once, so whatever the page does not
    // supply keeps its earlier value. A locked title is left alone; otherwise the item's title is
    // preferred to the page's.
    Metadata metadata = this->metadata();
    if (!metadata.isTitleLocked) {
        const QString title = item.title.isEmpty() ? page.title : item.title;
        if (!title.isEmpty())
            metadata.title = title;
    }
    const QUrl image = item.imageURL.isValid() ? item.imageURL : page.imageURL;
    if (image.isValid())
        metadata.previewImageURL = image;
    if (item.duration || page.duration)
        metadata.duration = item.duration ? item.duration : page.duration;
    setMetadata(metadata);
}

// Requires a selected quality, which beginTransfer checks before it calls this.
ZRDownloader* ZRPageDownloader::makeInner()
{
    const QUrl source = selectedQuality()->url;
    ZRDownloader* inner = nullptr;
    // The exchange empties m_savedInner, so the saved state is used once. If it cannot be
    // restored, `inner` stays null and a new downloader is chosen by format below.
    if (!m_savedInner.isEmpty())
        inner = ZRDownloader::fromJson(std::exchange(m_savedInner, {}), this);
    if (!inner && selectedQuality()->format == ZRVideoQuality::Format::HLS)
        inner = new ZRHLSDownloader(source, ZRDownloadQualities::empty(), this);
    if (!inner && selectedQuality()->format == ZRVideoQuality::Format::DASH)
        inner = new ZRDASHDownloader(source, ZRDownloadQualities::empty(), this);
    if (!inner)
        inner = new HTTPDirectDownloader(source, { { *selectedQuality() }, {} }, this);
    // Applied to a restored downloader as well as a new one, so the current settings replace those
    // it was saved with.
    inner->setRefererURL(refererURL());
    inner->setCustomDestinationFolderURL(QUrl::fromLocalFile(destinationFolder()));
    // The inner download does not take over this object's post-processing option.
    inner->setPostprocessingOption(PostProcessingOption::None);
    inner->setAutomaticStopDate(automaticStopDate());
    inner->setConnectionLimit(connectionLimit());
    Metadata named;
    named.title = displayTitle();
    named.playlistInformation = metadata().playlistInformation;
    inner->setMetadata(named);
    // Connected before beginTransfer sets the downloader going, since innerStateChanged has to see
    // the changes that follow.
    connect(inner, &ZRDownloader::stateChanged, this, &ZRPageDownloader::innerStateChanged);
    connect(inner, &ZRDownloader::progressChanged, this,
        [this, inner](const Progress& progress) { setProgress(progress, inner->sizeInformation()); });
    return inner;
}

void ZRPageDownloader::beginTransfer()
{
    // Also covers a selected quality with an unusable URL, which must not reach makeInner.
    if (!selectedQuality() || !selectedQuality()->url.isValid()) {
        finish(ZRError { ZRError::ErrorType::NeedsUserGuidedExtraction, Localized("No media was found on this page. Try a user-guided extraction.") });
        return;
    }
    if (!m_inner)
        m_inner = makeInner();
    switch (m_inner->state()) {
    case State::Paused: m_inner->resume(); break;
    case State::Finished: m_inner->restart(); break;
    case State::WaitingToStart:
        // Once prepared, the inner downloader reports WaitingToStart and innerStateChanged starts
        // it. One that needs no preparation is started directly.
        if (m_inner->needsPreparation())
            m_inner->prepare(); // starts once prepared
        else
            m_inner->start();
        break;
    default: break;
    }
}

void ZRPageDownloader::innerStateChanged(State innerState)
{
    // Inner changes count only while this download is itself downloading; otherwise an inner one
    // that becomes ready after a pause would start on its own.
    if (state() != State::Downloading)
        return;
    if (innerState == State::WaitingToStart) {
        m_inner->start();
    } else if (innerState == State::Finished) {
        if (m_inner->error()) {
            finish(m_inner->error());
            return;
        }
        // The file URL is set before completion is signalled, so it is in place when
        // transferCompleted runs.
        setFileURL(m_inner->fileURL());
        transferCompleted();
    }
}

void ZRPageDownloader::suspendTransfer()
{
    if (m_inner && m_inner->isRunning())
        m_inner->pause();
}

bool ZRPageDownloader::endRecording()
{
    // The inner selection is asked because qualityOf never sets isLive on this object's own
    // qualities. False means there was no live recording to end.
    if (!m_inner || !m_inner->selectedQuality() || !m_inner->selectedQuality()->isLive)
        return false;
    m_inner->stop();
    return true;
}

void ZRPageDownloader::automaticStopDateChanged()
{
    // makeInner copies the date only at creation, so later changes have to be forwarded.
    if (m_inner)
        m_inner->setAutomaticStopDate(automaticStopDate());
}

void ZRPageDownloader::discardPartialData()
{
    if (m_inner)
        m_inner->discardPartialData();
}

void ZRPageDownloader::writeJson(QJsonObject& object) const
{
    // Without an inner downloader the saved JSON is written back unchanged, so loading and saving
    // without a transfer in between loses no progress.
    if (m_inner)
        object.insert(QStringLiteral("inner"), m_inner->toJson());
    else if (!m_savedInner.isEmpty())
        object.insert(QStringLiteral("inner"), m_savedInner);
}

// Only keeps the JSON. A missing entry gives an empty object, which makeInner treats as nothing
// saved.
void ZRPageDownloader::readJson(const QJsonObject& object) { m_savedInner = object.value(QStringLiteral("inner")).toObject(); }
