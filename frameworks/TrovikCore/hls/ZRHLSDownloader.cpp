/*
 * Prepares an HLS download and tells the base class which tracks to fetch. prepareDownload fetches
 * the playlist, and playlistFetched turns it into qualities and subtitle tracks, picks a quality
 * and reports the end of preparation. What a master playlist says about a variant's separate audio
 * and its codecs goes into m_variantTracks, keyed by the variant's link. planTracks later looks up
 * the selected quality there, so preparation has to come first. The JSON methods save that table
 * with the flag that the playlist was read, so a restored download can be planned without reading
 * it again.
 */
#include "TrovikCore/hls/ZRHLSDownloader.h"

#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/hls/ZRHLSPlaylist.h"
#include "TrovikCore/hls/ZRHLSSubtitleJoiner.h"
#include "TrovikCore/media/ZRQualitySelector.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRProgressText.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

namespace {
// 4 MiB, the limit handed to the fetch; the playlist arrives as one block in memory.
constexpr qint64 playlistLimit = 4 * 1024 * 1024;

ZRError protectedError() { return { ZRError::ErrorType::ProtectedContent, Localized("This stream is protected and cannot be downloaded.") }; }

// Compares beginnings because codec strings carry profile details after the name: "avc1.64001f"
// matches "avc". An empty codec list matches nothing.
bool namesCodec(const QStringList& codecs, const QStringList& prefixes)
{
    return std::any_of(codecs.cbegin(), codecs.cend(), [&](const QString& codec) {
        return std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString& prefix) { return codec.startsWith(prefix, Qt::CaseInsensitive); });
    });
}

const QStringList videoCodecs { "avc", "hvc", "hev", "vp8", "vp9", "vp09", "av01", "mp4v", "dvh" };
const QStringList audioCodecs { "mp4a", "ac-3", "ec-3", "opus", "mp3", "flac", "vorbis", "alac" };

ZRSubtitleQuality subtitleOf(const ZRHLSPlaylist::Rendition& rendition)
{
    ZRSubtitleQuality track;
    track.languageCode = rendition.language;
    track.name = rendition.name;
    track.url = rendition.uri;
    // The playlist's WebVTT segments are joined when the track is saved.
    track.format = ZRSubtitleFormat::fromExtensionOrMimeType(QStringLiteral("vtt"));
    track.sortKey = rendition.isDefault ? 1 : 0;
    return track;
}

ZRVideoQuality qualityOf(const ZRHLSPlaylist::Variant& variant)
{
    ZRVideoQuality quality;
    quality.format = ZRVideoQuality::Format::HLS;
    quality.width = variant.width;
    quality.height = variant.height;
    // HLS gives bandwidth in bits per second; the division makes it kilobits, rounded down:
    // 2149280 becomes 2149.
    quality.bitrate = int(variant.bandwidth / 1000);
    quality.url = variant.uri;
    if (!variant.codecs.isEmpty())
        quality.titleParts.append({ variant.codecs.join(QStringLiteral(", ")), false });
    return quality;
}

// Empty when the download has no referer.
QByteArray refererHeader(const ZRDownloader& downloader)
{
    return downloader.refererURL() ? downloader.refererURL()->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
}
} // namespace

ZRDownloaderClass ZRHLSDownloader::downloaderClassDescription()
{
    return ZRDownloaderClass::of<ZRHLSDownloader>(&ZRHLSDownloader::isHLSURL, &ZRHLSDownloader::isHLSContentType, true);
}

void ZRHLSDownloader::registerKind()
{
    ZRDownloaderRegistry::registerDownloaderClass(downloaderClassDescription());
    // The tracks made by subtitleOf link to playlists of segments, not to finished subtitle files,
    // so saving them needs the joiner registered as well.
    ZRHLSSubtitleJoiner::registerWithSubtitleSaver();
}

// Collects the AUDIO renditions of the group, then chooses among them by falling priority: listed
// title, language, default flag, playlist order. An empty group gives no rendition, even if some
// renditions have no group themselves.
std::optional<ZRHLSPlaylist::Rendition> ZRHLSDownloader::audioRendition(const QList<ZRHLSPlaylist::Rendition>& renditions, const QString& group)
{
    QList<ZRHLSPlaylist::Rendition> candidates;
    for (const ZRHLSPlaylist::Rendition& rendition : renditions)
        if (rendition.type == QLatin1String("AUDIO") && rendition.groupID == group && !group.isEmpty())
            candidates.append(rendition);
    if (candidates.isEmpty())
        return std::nullopt;
    // Only the language part counts on both sides, so a user locale of "de_DE" matches a rendition
    // marked "de-AT".
    const QString language = QLocale().name().section(u'_', 0, 0);
    const auto inLanguage = std::find_if(candidates.cbegin(), candidates.cend(), [&](const ZRHLSPlaylist::Rendition& rendition) {
        return !language.isEmpty() && rendition.language.section(u'-', 0, 0).compare(language, Qt::CaseInsensitive) == 0;
    });
    const auto byDefault = std::find_if(candidates.cbegin(), candidates.cend(), [](const ZRHLSPlaylist::Rendition& rendition) { return rendition.isDefault; });
    // Candidates are not empty here, so the last choice, the first candidate, exists.
    auto chosen = inLanguage != candidates.cend() ? inLanguage : byDefault != candidates.cend() ? byDefault : candidates.cbegin();
    // The user's list of titles, earliest first, wins over language and default.
    for (const QString& title : ZREnginePreferences::automaticAudioSelectionTitles()) {
        const auto listed = std::find_if(candidates.cbegin(), candidates.cend(),
            [&](const ZRHLSPlaylist::Rendition& rendition) { return rendition.name.compare(title, Qt::CaseInsensitive) == 0; });
        if (listed != candidates.cend()) {
            chosen = listed;
            break;
        }
    }
    // Without a link the rendition's audio is inside the variant itself.
    if (chosen->uri.isEmpty())
        return std::nullopt;
    return *chosen;
}

// Looks at the suffix of the path, so a query does not matter: for "/live/index.m3u8?id=5" the
// suffix tested is "m3u8".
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
    : ZRStreamDownloader(url, qualities, parent)
{
}

// Called here, while the object is still a ZRHLSDownloader, so virtual calls made during the
// suspension still reach this class's overrides.
ZRHLSDownloader::~ZRHLSDownloader() { suspendTransfer(); }

// Qualities made from a master playlist do not carry the live mark, since qualityOf has nothing to
// set it from; for them the answer comes from streamIsLive().
bool ZRHLSDownloader::isLiveRecording() const { return (selectedQuality() && selectedQuality()->isLive) || streamIsLive(); }

bool ZRHLSDownloader::keepsLiveSegmentsAsTheyAre() const { return ZREnginePreferences::usesTSForLiveStreams.get(); }

void ZRHLSDownloader::prepareDownload(const std::optional<ZRVideoQuality>& previousSelection)
{
    // The callback holds its own copy of previousSelection, because the parameter is a reference
    // that may be gone when the result arrives.
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), url(), refererHeader(*this), this,
        [this, previousSelection](const ZRResourceFetchResult& result) {
            if (!result.ok) {
                preparationFinished(ZRError { ZRError::ErrorType::ConnectionFailure, result.errorMessage });
                return;
            }
            playlistFetched(result.body, result.finalURL, previousSelection);
        }, playlistLimit);
}

// Each path through here ends in one call of preparationFinished, with an error or without. The
// error paths return before qualities, tracks or m_playlistRead are touched, so after a failed
// first attempt needsPreparation() stays true.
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
    // Subtitle tracks the download already has are kept, and those of the playlist are added
    // behind them.
    ZRDownloadQualities found { {}, subtitleQualities() };
    m_variantTracks.clear();
    if (playlist->isMaster) {
        for (const ZRHLSPlaylist::Variant& variant : playlist->variants) {
            const ZRVideoQuality quality = qualityOf(variant);
            found.videoQualities.append(quality);
            VariantTracks tracks;
            if (const std::optional<ZRHLSPlaylist::Rendition> audio = audioRendition(playlist->renditions, variant.audioGroup))
                tracks.audioURL = audio->uri;
            // A resolution counts as a sign of video because a variant may come without a codec
            // list. Audio has no such hint: without a named codec or separate rendition, hasAudio
            // stays false.
            tracks.hasVideo = namesCodec(variant.codecs, videoCodecs) || variant.height > 0;
            tracks.hasAudio = namesCodec(variant.codecs, audioCodecs) || !tracks.audioURL.isEmpty();
            m_variantTracks.insert(quality.url.toString(QUrl::FullyEncoded), tracks);
        }
        // The same subtitle playlist can be listed under several groups; its first entry is taken
        // and the repeats are skipped.
        QSet<QUrl> seen;
        for (const ZRHLSPlaylist::Rendition& rendition : playlist->renditions) {
            if (rendition.type != QLatin1String("SUBTITLES") || rendition.uri.isEmpty() || seen.contains(rendition.uri))
                continue;
            seen.insert(rendition.uri);
            found.subtitleQualities.append(subtitleOf(rendition));
        }
    } else {
        // A playlist that lists segments directly offers one quality, the playlist itself. It gets
        // no entry in m_variantTracks.
        ZRVideoQuality single;
        single.format = ZRVideoQuality::Format::HLS;
        single.url = finalURL;
        single.isLive = playlist->isLive();
        found.videoQualities.append(single);
    }
    setQualities(found);
    m_playlistRead = true;
    // A selection from before is kept only if the playlist still offers it; otherwise the selector
    // chooses among the new qualities.
    if (previousSelection && found.videoQualities.contains(*previousSelection))
        setSelectedQuality(previousSelection);
    else
        setSelectedQuality(ZRQualitySelector::select(found.videoQualities));
    // A title that is already known is not replaced.
    if (!metadata().title) {
        Metadata named = metadata();
        named.title = displayTitle();
        setMetadata(named);
    }
    preparationFinished();
}

void ZRHLSDownloader::planTracks(const PlanCompletion& completion)
{
    // Needs a selected quality. The key must be built exactly as in playlistFetched, fully
    // encoded, or the lookup misses. A miss gives default values: one muxed track, with neither
    // video nor audio expected, which is also the plan for a stream without a master playlist.
    const VariantTracks tracks = m_variantTracks.value(selectedQuality()->url.toString(QUrl::FullyEncoded));
    Plan plan;
    ZRStreamDownload::Track main;
    main.playlistURL = selectedQuality()->url;
    // With separate audio the variant is fetched for its picture and a second track is added for
    // the sound; otherwise one track carries both.
    main.kind = tracks.audioURL.isEmpty() ? ZRStreamDownload::TrackKind::Muxed : ZRStreamDownload::TrackKind::Video;
    plan.tracks.append(main);
    if (!tracks.audioURL.isEmpty()) {
        ZRStreamDownload::Track audio;
        audio.playlistURL = tracks.audioURL;
        audio.kind = ZRStreamDownload::TrackKind::Audio;
        plan.tracks.append(audio);
    }
    plan.expected.video = tracks.hasVideo;
    plan.expected.audio = tracks.hasAudio;
    completion(plan, std::nullopt);
}

void ZRHLSDownloader::writeJson(QJsonObject& object) const
{
    ZRStreamDownloader::writeJson(object);
    object.insert(QStringLiteral("playlistRead"), m_playlistRead);
    QJsonObject variants;
    // "audio" holds the link of the separate audio and "hasAudio" the flag; a variant with sound
    // inside its own segments has an empty link and a true flag.
    for (auto it = m_variantTracks.cbegin(); it != m_variantTracks.cend(); ++it)
        variants.insert(it.key(), QJsonObject { { QStringLiteral("audio"), it->audioURL.toString(QUrl::FullyEncoded) },
            { QStringLiteral("video"), it->hasVideo }, { QStringLiteral("hasAudio"), it->hasAudio } });
    if (!variants.isEmpty())
        object.insert(QStringLiteral("variants"), variants);
}

void ZRHLSDownloader::readJson(const QJsonObject& object)
{
    ZRStreamDownloader::readJson(object);
    // A missing flag reads as false, so such a download is prepared again before use.
    m_playlistRead = object.value(QStringLiteral("playlistRead")).toBool();
    const QJsonObject variants = object.value(QStringLiteral("variants")).toObject();
    // Keys are taken over unchanged, since planTracks looks them up in the form in which they were
    // saved. An empty audio link becomes an empty QUrl, which planTracks takes as no separate
    // audio.
    for (auto it = variants.constBegin(); it != variants.constEnd(); ++it) {
        const QJsonObject variant = it->toObject();
        VariantTracks tracks;
        tracks.audioURL = QUrl(variant.value(QStringLiteral("audio")).toString(), QUrl::StrictMode);
        tracks.hasVideo = variant.value(QStringLiteral("video")).toBool();
        tracks.hasAudio = variant.value(QStringLiteral("hasAudio")).toBool();
        m_variantTracks.insert(it.key(), tracks);
    }
}
