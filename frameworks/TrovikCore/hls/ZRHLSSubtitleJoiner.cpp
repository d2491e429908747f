/*
 * Turns an HLS subtitle playlist into a single WebVTT body. load() fetches the playlist, then its
 * segments in playlist order, and hands their bodies to join(). The joined text, or the failure of
 * either fetch, reaches the caller through the same completion callback.
 * registerWithSubtitleSaver() has to run before the saver can pick load() for a track.
 */
#include "TrovikCore/hls/ZRHLSSubtitleJoiner.h"

#include "TrovikCore/hls/ZRHLSPlaylist.h"
#include "TrovikCore/media/ZRSubtitleSaver.h"
#include "TrovikCore/media/ZRWebVTTCues.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"

#include <QFileInfo>

namespace {

constexpr qint64 playlistLimit = 4 * 1024 * 1024;
constexpr qint64 segmentLimit = 2 * 1024 * 1024;
constexpr qint64 joinedLimit = 8 * 1024 * 1024;

} // namespace

QByteArray ZRHLSSubtitleJoiner::join(const QList<QByteArray>& segments)
{
    QList<ZRSubtitleCue> cues;
    std::optional<double> firstOffset;
    for (const QByteArray& data : segments) {
        const ZRWebVTTCues::Document segment = ZRWebVTTCues::parse(data);
        if (!firstOffset)
            firstOffset = segment.mappedOffset;
        // Shifts are relative to the first segment that has a mapping: with offsets 10 and 16, a
        // cue at 1 in the second moves to 7. A segment without a mapping keeps its times.
        const double shift = segment.mappedOffset && firstOffset ? *segment.mappedOffset - *firstOffset : 0;
        for (ZRSubtitleCue cue : segment.cues) {
            cue.start += shift;
            cue.end += shift;
            cues.append(cue);
        }
    }
    return ZRWebVTTCues::write(cues);
}

void ZRHLSSubtitleJoiner::load(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
    std::function<void(const ZRResourceFetchResult&)> completion)
{
    ZRResourceFetch::fetch(network, url, referer, context, [network, referer, context, completion](const ZRResourceFetchResult& result) {
        const std::optional<ZRHLSPlaylist> playlist = result.ok ? ZRHLSPlaylist::parse(result.body, result.finalURL) : std::nullopt;
        if (!result.ok || !playlist || playlist->isMaster || playlist->segments.isEmpty()) {
            ZRResourceFetchResult failed = result;
            failed.ok = false;
            // A failed fetch keeps its own message; this one is for a body that arrived but is a
            // master playlist, empty or unreadable.
            if (result.ok)
                failed.errorMessage = Localized("The subtitle playlist could not be read.");
            completion(failed);
            return;
        }
        QList<QUrl> links;
        for (const ZRHLSPlaylist::Segment& segment : playlist->segments)
            links.append(segment.uri);
        ZRResourceFetch::fetchInOrder(network, links, referer, context,
            [completion, result](const QList<QByteArray>& bodies, const std::optional<ZRResourceFetchResult>& failure) {
                if (failure) {
                    completion(*failure);
                    return;
                }
                // Starting from the playlist's result keeps its other fields, such as the final
                // URL.
                ZRResourceFetchResult whole = result;
                whole.body = join(bodies);
                whole.contentType = QStringLiteral("text/vtt");
                completion(whole);
            }, segmentLimit, joinedLimit);
    }, playlistLimit);
}

void ZRHLSSubtitleJoiner::registerWithSubtitleSaver()
{
    // The query is not part of the path, so /en.M3U8?id=1 matches too.
    ZRSubtitleSaver::registerLoader(
        [](const ZRSubtitleQuality& track) { return QFileInfo(track.url.path()).suffix().compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0; },
        &load);
}
