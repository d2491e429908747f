/*
 * Reads a DASH manifest, offers its renditions as qualities and turns the chosen one into a plan
 * of tracks for the base class to transfer. The choice is stored as a representation name in the
 * fragment of the quality's link, so it survives saving while the manifest is read afresh for each
 * plan. For a finished stream the plan covers all periods, after segment lists that sit in a
 * byte-range index have been fetched. For a live one each track gets a callback that reads the
 * manifest again and returns the segments listed now.
 */
#include "TrovikCore/dash/ZRDASHDownloader.h"

#include "TrovikCore/dash/ZRDASHSegmentIndex.h"
#include "TrovikCore/dash/ZRDASHSubtitleTrack.h"
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/media/ZRQualitySelector.h"
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {
constexpr qint64 manifestLimit = 4 * 1024 * 1024;
constexpr qint64 indexLimit = 4 * 1024 * 1024;
constexpr int indexTimeoutMs = 30000;
const QString representationKey = QStringLiteral("representation");

using Representation = ZRDASHManifest::Representation;
using ContentType = ZRDASHManifest::ContentType;

// Applied to the link the user gave and again to the one reached after redirects, so neither can
// lead to a file or another scheme.
bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QByteArray refererHeader(const ZRDownloader& downloader)
{
    return downloader.refererURL() ? downloader.refererURL()->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
}

// A muxed representation counts as a picture because it carries video along with its sound.
bool isPicture(const Representation& representation) { return representation.type == ContentType::Video || representation.type == ContentType::Muxed; }

// The representation a quality stands for is named in its link's fragment.
QString representationOf(const ZRVideoQuality& quality) { return QUrlQuery(quality.url.fragment()).queryItemValue(representationKey); }

// Fetches one byte range whole; the index of a SegmentBase representation is small.
void fetchRange(const QUrl& url, const ZRHLSPlaylist::ByteRange& range, const QByteArray& referer, QObject* context,
    std::function<void(const std::optional<QByteArray>&, const QString&)> completion)
{
    // Reports once through `completion`, with the data or with an error text. The finished handler
    // is bound to `context`, so nothing is reported after that object is destroyed.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(indexTimeoutMs);
    // HTTP ranges include their last byte, hence the -1: offset 100 and length 50 ask for
    // bytes=100-149.
    request.setRawHeader("Range", QStringLiteral("bytes=%1-%2").arg(range.offset).arg(range.offset + range.length - 1).toLatin1());
    if (!referer.isEmpty())
        request.setRawHeader("Referer", referer);
    QNetworkReply* reply = ZRNetworkAccess::manager()->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Bounds the memory used when a server sends far more than asked. Aborting makes the reply
        // finish with an error, so the caller still hears of it.
        if (received > indexLimit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, range, completion] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            completion(std::nullopt, reply->errorString());
            return;
        }
        QByteArray data = reply->readAll();
        // Status 200 means the server ignored the range and sent the whole file, so the wanted
        // part is cut out. A partial reply already holds just that part.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            data = data.mid(range.offset, range.length);
        completion(data, {});
    });
}

// Closest to `wanted` in height, then in bandwidth.
const Representation* closest(const QList<Representation>& candidates, const Representation& wanted)
{
    // Pairs compare by their first member, so the height difference decides and bandwidth settles
    // ties: for a wanted height of 1080, a 1080 candidate beats a 720 one whatever their
    // bandwidths. The result points into `candidates`, which must outlive it, and is null for an
    // empty list.
    const Representation* best = nullptr;
    for (const Representation& candidate : candidates) {
        const auto distance = [&](const Representation& r) { return std::pair(std::abs(r.height - wanted.height), std::abs(r.bandwidth - wanted.bandwidth)); };
        if (!best || distance(candidate) < distance(*best))
            best = &candidate;
    }
    return best;
}

const Representation* bestAudio(const QList<Representation>& candidates)
{
    // The locale name "en_US" is cut to "en", and a track language "en-GB" likewise, so regional
    // variants match.
    const QString language = QLocale().name().section(u'_', 0, 0);
    const Representation* best = nullptr;
    for (const Representation& candidate : candidates) {
        if (candidate.type != ContentType::Audio)
            continue;
        const auto rank = [&](const Representation& r) {
            const bool inLanguage = !language.isEmpty() && r.language.section(u'-', 0, 0).compare(language, Qt::CaseInsensitive) == 0;
            // Language ranks before bandwidth: a 64000 track in the user's language beats a 320000
            // one in another. When no track matches, the highest bandwidth wins. The result is
            // null if there is no audio at all.
            return std::pair(inLanguage, r.bandwidth);
        };
        if (!best || rank(candidate) > rank(*best))
            best = &candidate;
    }
    return best;
}

} // namespace

ZRDownloaderClass ZRDASHDownloader::downloaderClassDescription()
{
    return ZRDownloaderClass::of<ZRDASHDownloader>(&ZRDASHDownloader::isDASHURL, &ZRDASHDownloader::isDASHContentType, true);
}

void ZRDASHDownloader::registerKind()
{
    ZRDownloaderRegistry::registerDownloaderClass(downloaderClassDescription());
    ZRDASHSubtitleTrack::registerWithSubtitleSaver();
}

bool ZRDASHDownloader::isDASHURL(const QUrl& url)
{
    return isWebLink(url) && ZRVideoQuality::formatFromString(QFileInfo(url.path()).suffix()) == ZRVideoQuality::Format::DASH;
}

bool ZRDASHDownloader::isDASHContentType(const QString& contentType)
{
    return contentType.trimmed().compare(QLatin1String("application/dash+xml"), Qt::CaseInsensitive) == 0;
}

// Picks what to download from one period: a picture with separate audio where needed, or audio
// alone. The picture comes first and the audio second; live tracks are later found again by that
// position, so the order must stay stable.
QList<Representation> ZRDASHDownloader::chooseRepresentations(const ZRDASHManifest::Period& period, const QString& selectedID)
{
    QList<Representation> pictures;
    for (const Representation& representation : period.representations)
        if (isPicture(representation))
            pictures.append(representation);
    // A period without pictures gives one audio track, or an empty list if it has no audio either.
    if (pictures.isEmpty()) {
        const Representation* audio = bestAudio(period.representations);
        return audio ? QList<Representation> { *audio } : QList<Representation> {};
    }
    const auto same = std::find_if(pictures.cbegin(), pictures.cend(), [&](const Representation& r) { return r.id == selectedID; });
    const Representation* main = nullptr;
    if (same != pictures.cend()) {
        main = &*same;
    } else {
        // Another period: the rendition most like the best one.
        Representation wanted = *std::max_element(pictures.cbegin(), pictures.cend(),
            [](const Representation& a, const Representation& b) { return std::pair(a.height, a.bandwidth) < std::pair(b.height, b.bandwidth); });
        main = closest(pictures, wanted);
    }
    QList<Representation> chosen { *main };
    // A muxed rendition brings its own sound, so separate audio is added just to pure video. If
    // the period has no audio, the video is taken alone.
    if (main->type == ContentType::Video)
        if (const Representation* audio = bestAudio(period.representations))
            chosen.append(*audio);
    return chosen;
}

ZRDASHDownloader::ZRDASHDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent)
    : ZRStreamDownloader(url, qualities, parent)
{
}

// Stops a running transfer before this class's part of the object is destroyed.
ZRDASHDownloader::~ZRDASHDownloader() { suspendTransfer(); }

QString ZRDASHDownloader::fileNamePathExtension() const
{
    // DASH segments are MP4 fragments even when nothing joins them.
    const QString extension = ZRStreamDownloader::fileNamePathExtension();
    // Where the base class would name the file "ts", it becomes "mp4"; other extensions pass
    // through.
    return extension == QLatin1String("ts") ? QStringLiteral("mp4") : extension;
}

void ZRDASHDownloader::prepareDownload(const std::optional<ZRVideoQuality>& previousSelection)
{
    // On failure the qualities and metadata stay as they were, and the error goes to
    // preparationFinished, which gets an empty error on success.
    readManifest([this, previousSelection](const std::optional<ZRDASHManifest>& manifest, const std::optional<ZRError>& error) {
        if (manifest)
            offerQualities(*manifest, url(), previousSelection);
        preparationFinished(error);
    });
}

// The one way to the manifest, used for preparing, planning and each live refresh. A link that is
// not a web link is refused at once, so `done` can run before this method returns; otherwise it
// runs when the fetch ends.
void ZRDASHDownloader::readManifest(std::function<void(const std::optional<ZRDASHManifest>&, const std::optional<ZRError>&)> done)
{
    if (!isWebLink(url())) {
        done(std::nullopt, ZRError { ZRError::ErrorType::UnsupportedLink, Localized("Only web links can be downloaded.") });
        return;
    }
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), url(), refererHeader(*this), this,
        [this, done](const ZRResourceFetchResult& result) {
            std::optional<ZRDASHManifest> manifest;
            const std::optional<ZRError> error = manifestFetched(result, manifest);
            // A protected or oversized manifest has been parsed into `manifest` by the time it is
            // refused, so it is dropped here. Callers can then rely on having either a manifest or
            // an error.
            done(error ? std::nullopt : manifest, error);
        }, manifestLimit);
}

std::optional<ZRError> ZRDASHDownloader::manifestFetched(const ZRResourceFetchResult& result, std::optional<ZRDASHManifest>& manifest)
{
    if (!result.ok)
        return ZRError { ZRError::ErrorType::ConnectionFailure, result.errorMessage };
    // Redirects may have led elsewhere, and the manifest is parsed against this final link.
    if (!isWebLink(result.finalURL))
        return ZRError { ZRError::ErrorType::UnsupportedLink, Localized("Only web links can be downloaded.") };
    manifest = ZRDASHManifest::parse(result.body, result.finalURL);
    if (!manifest)
        return ZRError { ZRError::ErrorType::Unknown, Localized("The stream's manifest could not be read.") };
    if (manifest->isProtected)
        return ZRError { ZRError::ErrorType::ProtectedContent, Localized("This stream is protected and cannot be downloaded.") };
    if (manifest->hasTooManySegments)
        return ZRError { ZRError::ErrorType::Unknown, Localized("The stream's manifest names more segments than can be downloaded.") };
    // Reached after all checks have passed, so a failed read leaves the earlier state in place. A
    // later read also updates the live flag when a broadcast has ended.
    m_isLive = manifest->isLive;
    m_duration = manifest->totalDuration();
    m_manifestRead = true;
    return std::nullopt;
}

// Offers what the first period lists; later periods are matched to the choice when the download is
// planned. Text representations become subtitle tracks, the others video qualities.
void ZRDASHDownloader::offerQualities(const ZRDASHManifest& manifest, const QUrl& manifestURL, const std::optional<ZRVideoQuality>& previousSelection)
{
    ZRDownloadQualities found { {}, {} };
    // An empty list for the reference below to bind to when the manifest has no periods, which
    // avoids copying the real one.
    const QList<Representation> none;
    const QList<Representation>& first = manifest.periods.isEmpty() ? none : manifest.periods.first().representations;
    const bool hasPictures = std::any_of(first.cbegin(), first.cend(), isPicture);
    for (const Representation& representation : first) {
        if (representation.type == ContentType::Text) {
            ZRSubtitleQuality track;
            track.languageCode = representation.language;
            track.name = representation.label;
            const QString mime = representation.mimeType.toLower();
            const QString extension = QFileInfo(representation.baseURL.path()).suffix().toLower();
            static const QStringList mp4Extensions { QString(), "mp4", "m4s", "m4f", "cmft", "ismt" };
            // A type of application/mp4 is believed unless the path's extension says otherwise: a
            // path ending in ".vtt" is treated as a plain text file.
            const bool isMP4 = mime.startsWith(QLatin1String("application/mp4")) && mp4Extensions.contains(extension);
            const bool isOneFile = representation.segments.size() == 1 && !representation.segments.first().map;
            // A plain file in one piece, with no initialisation section, can be fetched directly
            // from its own link.
            if (isOneFile && !isMP4) {
                track.url = representation.baseURL;
                // The MIME type names the format unless it is absent or just names the MP4
                // container; then the extension decides.
                track.format = ZRSubtitleFormat::fromExtensionOrMimeType(mime.isEmpty() || mime.startsWith(QLatin1String("application/mp4")) ? extension : mime);
            } else {
                // Segments (or samples of one MP4 file) are joined into WebVTT when the track is saved.
                track.url = ZRDASHSubtitleTrack::trackURL(manifestURL, representation.id);
                track.format = ZRSubtitleFormat::fromExtensionOrMimeType(QStringLiteral("vtt"));
            }
            found.subtitleQualities.append(track);
            continue;
        }
        // Beside pictures, audio is not offered as a choice of its own, since
        // chooseRepresentations adds it. Without pictures, the audio representations are the
        // choices.
        const bool offered = hasPictures ? isPicture(representation) : representation.type == ContentType::Audio;
        if (!offered)
            continue;
        ZRVideoQuality quality;
        quality.format = ZRVideoQuality::Format::DASH;
        quality.width = representation.width;
        quality.height = representation.height;
        // A bandwidth of 2500000 is stored as 2500.
        quality.bitrate = int(representation.bandwidth / 1000);
        quality.isLive = manifest.isLive;
        // The link stays that of the manifest, and the fragment names the representation: the id
        // "v1" gives "#representation=v1". representationOf reads it back with the same key, so
        // the two must change together.
        QUrl link = manifestURL.adjusted(QUrl::RemoveFragment);
        QUrlQuery fragment;
        fragment.addQueryItem(representationKey, representation.id);
        link.setFragment(fragment.toString(QUrl::FullyEncoded), QUrl::StrictMode);
        quality.url = link;
        if (!representation.codecs.isEmpty())
            quality.titleParts.append({ representation.codecs, false });
        found.videoQualities.append(quality);
    }
    // With nothing to list, the stream itself is offered as one entry under the manifest's link,
    // so that there is still something to select.
    if (found.videoQualities.isEmpty()) {
        ZRVideoQuality stream;
        stream.format = ZRVideoQuality::Format::DASH;
        stream.url = manifestURL;
        stream.isLive = manifest.isLive;
        found.videoQualities.append(stream);
    }
    setQualities(found);
    // The earlier choice is kept if an equal quality is still on offer; otherwise the selector
    // decides.
    if (previousSelection && found.videoQualities.contains(*previousSelection))
        setSelectedQuality(previousSelection);
    else
        setSelectedQuality(ZRQualitySelector::select(found.videoQualities));
    Metadata named = metadata();
    // Fills gaps only: a title or duration that is already known is not overwritten.
    if (!named.title)
        named.title = displayTitle();
    if (!named.duration && m_duration)
        named.duration = m_duration;
    setMetadata(named);
}

// Needs a selected quality, which is read without a check once the manifest has arrived.
// `completion` gets either a plan or an error.
void ZRDASHDownloader::planTracks(const PlanCompletion& completion)
{
    // The manifest is read again: a saved download has only its choice, and the check for
    // protection is made before every download.
    readManifest([this, completion](const std::optional<ZRDASHManifest>& manifest, const std::optional<ZRError>& error) {
        if (!manifest) {
            completion(std::nullopt, error);
            return;
        }
        const QString selected = representationOf(*selectedQuality());
        if (manifest->isLive) {
            completion(livePlan(*manifest, selected), std::nullopt);
            return;
        }
        // Shared because the indexes arrive after this handler has returned. The two lists run in
        // parallel: entry n of `parts` is the period that entry n of `representations` came from.
        auto representations = std::make_shared<QList<Representation>>();
        auto parts = std::make_shared<QList<int>>();
        for (qsizetype period = 0; period < manifest->periods.size(); ++period) {
            // Two periods with separate video and audio give four entries with the parts 0, 0, 1,
            // 1, which tell the segments of different periods apart.
            for (const Representation& representation : chooseRepresentations(manifest->periods.at(period), selected)) {
                representations->append(representation);
                parts->append(int(period));
            }
        }
        const std::optional<double> duration = manifest->totalDuration();
        readIndexes(representations, 0, [representations, parts, duration, completion](const std::optional<ZRError>& error) {
            if (error) {
                completion(std::nullopt, error);
                return;
            }
            Plan plan;
            for (qsizetype index = 0; index < representations->size(); ++index) {
                const Representation& representation = representations->at(index);
                // A representation that still has no segments gets no track; if that leaves none
                // at all, the plan fails below.
                if (representation.segments.isEmpty())
                    continue;
                ZRStreamDownload::Track track;
                track.kind = representation.type == ContentType::Video ? ZRStreamDownload::TrackKind::Video
                    : representation.type == ContentType::Audio       ? ZRStreamDownload::TrackKind::Audio
                                                                       : ZRStreamDownload::TrackKind::Muxed;
                track.segments = representation.segments;
                track.part = parts->at(index);
                plan.tracks.append(track);
                // The expectations add up over all tracks. Audio is expected when a separate audio
                // track exists; a muxed track sets the video flag alone.
                plan.expected.video = plan.expected.video || isPicture(representation);
                plan.expected.audio = plan.expected.audio || representation.type == ContentType::Audio;
            }
            plan.expected.duration = duration;
            if (plan.tracks.isEmpty()) {
                completion(std::nullopt, ZRError { ZRError::ErrorType::Unknown, Localized("The stream's manifest names no segments.") });
                return;
            }
            completion(plan, std::nullopt);
        });
    });
}

// Uses the last period, the newest in the manifest, and puts no segments into the tracks: each one
// asks for its list while recording. With no periods the plan has no tracks.
ZRStreamDownloader::Plan ZRDASHDownloader::livePlan(const ZRDASHManifest& manifest, const QString& selected)
{
    Plan plan;
    const QList<Representation> chosen = manifest.periods.isEmpty() ? QList<Representation> {}
                                                                     : chooseRepresentations(manifest.periods.last(), selected);
    for (qsizetype index = 0; index < chosen.size(); ++index) {
        const Representation& representation = chosen.at(index);
        ZRStreamDownload::Track track;
        track.kind = representation.type == ContentType::Video ? ZRStreamDownload::TrackKind::Video
            : representation.type == ContentType::Audio       ? ZRStreamDownload::TrackKind::Audio
                                                               : ZRStreamDownload::TrackKind::Muxed;
        track.playlistURL = selectedQuality()->url;
        // The callback can outlive the downloader, so it holds a weak pointer and does nothing
        // once the downloader is gone. It keeps the track's position instead of its
        // representation, because each refresh parses a new manifest.
        QPointer<ZRDASHDownloader> self(this);
        track.playlistSource = [self, index](const QObject*, const ZRHLSSegmentDownloader::Options::PlaylistCompletion& completion) {
            if (self)
                self->readLiveTrack(index, completion);
        };
        plan.tracks.append(track);
        plan.expected.video = plan.expected.video || isPicture(representation);
        plan.expected.audio = plan.expected.audio || representation.type == ContentType::Audio;
    }
    return plan;
}

// Presents the current state of one live track as an HLS playlist, so the segment downloader can
// follow it like any other live list. Each track reads the manifest for itself.
void ZRDASHDownloader::readLiveTrack(qsizetype trackIndex, const ZRHLSSegmentDownloader::Options::PlaylistCompletion& completion)
{
    readManifest([this, trackIndex, completion](const std::optional<ZRDASHManifest>& manifest, const std::optional<ZRError>& error) {
        if (!manifest) {
            completion(std::nullopt, error ? error->message : QString());
            return;
        }
        // Repeats the choice made for the plan on the fresh manifest. Since the picture comes
        // first and the audio second, the position finds the matching track even if a new period
        // has begun.
        const QList<Representation> chosen = manifest->periods.isEmpty() || !selectedQuality() ? QList<Representation> {}
            : chooseRepresentations(manifest->periods.last(), representationOf(*selectedQuality()));
        ZRHLSPlaylist playlist;
        // Once the manifest stops being live, the list is marked as complete, so no further
        // segments are to be expected.
        playlist.hasEndList = !manifest->isLive;
        // If the newest period lacks this track, the playlist simply has no segments this time.
        if (trackIndex < chosen.size())
            playlist.segments = chosen.at(trackIndex).segments;
        // Segments of 4 and 6 seconds give 6 when the manifest names no update period, and an
        // empty list gives 2, so the wait does not drop to zero for lack of segments.
        double longest = 0;
        for (const ZRHLSPlaylist::Segment& segment : std::as_const(playlist.segments))
            longest = std::max(longest, segment.duration);
        // Read again as the manifest asks, else after a segment's length.
        playlist.targetDuration = manifest->minimumUpdatePeriod.value_or(longest > 0 ? longest : 2.0);
        completion(playlist, {});
    });
}

// Replaces byte-range indexes by real segment lists, one after another: each reply handles its
// entry and calls this again for the next. `done` runs once, with the first error or with none
// after the last entry.
void ZRDASHDownloader::readIndexes(std::shared_ptr<QList<Representation>> representations, qsizetype from,
    std::function<void(const std::optional<ZRError>&)> done)
{
    // Entries whose segments the manifest already lists have no index range and are passed over;
    // if none needs fetching, `done` runs at once.
    while (from < representations->size() && !(*representations)[from].indexRange)
        ++from;
    if (from == representations->size()) {
        done(std::nullopt);
        return;
    }
    const Representation representation = representations->at(from);
    fetchRange(representation.baseURL, *representation.indexRange, refererHeader(*this), this,
        [this, representations, from, done](const std::optional<QByteArray>& data, const QString& errorText) {
            if (!data) {
                done(ZRError { ZRError::ErrorType::RetryableFailure, Localized("The stream's segment index could not be downloaded: %1").arg(errorText) });
                return;
            }
            // A reference into the shared list, unlike the copy outside, so the segments added
            // below reach the caller's plan.
            Representation& representation = (*representations)[from];
            // The index's own offset goes along because the resulting ranges are used below as
            // positions in the whole file.
            const std::optional<QList<ZRDASHSegmentIndex::Entry>> entries = ZRDASHSegmentIndex::parse(*data, representation.indexRange->offset);
            if (!entries || entries->isEmpty()) {
                done(ZRError { ZRError::ErrorType::Unknown, Localized("The stream's segment index could not be read.") });
                return;
            }
            // Without its own range, the initialisation section is what comes before the index.
            std::optional<ZRHLSPlaylist::Map> map = representation.initialization;
            // An index that starts at byte 800 makes the first 800 bytes, from offset 0, the
            // initialisation section. An index at offset 0 has nothing before it, so there is no
            // map.
            if (!map && representation.indexRange->offset > 0)
                map = ZRHLSPlaylist::Map { representation.baseURL, ZRHLSPlaylist::ByteRange { representation.indexRange->offset, 0 } };
            for (const ZRDASHSegmentIndex::Entry& entry : *entries) {
                ZRHLSPlaylist::Segment segment;
                segment.uri = representation.baseURL;
                segment.byteRange = entry.range;
                segment.duration = entry.duration;
                segment.map = map;
                // The size before appending numbers the segments by their place in the list.
                segment.sequenceNumber = representation.segments.size();
                representation.segments.append(segment);
            }
            // Without a range the entry counts as resolved.
            representation.indexRange.reset();
            readIndexes(representations, from + 1, done);
        });
}

void ZRDASHDownloader::writeJson(QJsonObject& object) const
{
    ZRStreamDownloader::writeJson(object);
    object.insert(QStringLiteral("manifestRead"), m_manifestRead);
    object.insert(QStringLiteral("live"), m_isLive);
    // An unknown duration is left out instead of being written as 0, so that reading can tell the
    // two apart.
    if (m_duration)
        object.insert(QStringLiteral("duration"), *m_duration);
}

void ZRDASHDownloader::readJson(const QJsonObject& object)
{
    // The base class goes first because the check below depends on the selected quality it
    // restores.
    ZRStreamDownloader::readJson(object);
    // A manifest counts as read only if a choice came back with it, since planning cannot work
    // without one.
    m_manifestRead = object.value(QStringLiteral("manifestRead")).toBool() && selectedQuality().has_value();
    m_isLive = object.value(QStringLiteral("live")).toBool();
    if (object.value(QStringLiteral("duration")).isDouble())
        m_duration = object.value(QStringLiteral("duration")).toDouble();
}
