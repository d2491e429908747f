/*
 * Saves a segmented subtitle track as a single WebVTT body. The track's link is the manifest's
 * with the representation ID in its fragment; load() takes it apart, fetches the manifest, plans
 * the pieces period by period, fetches each distinct file once and hands the cut-out bytes to
 * join(). There, cues from text files or MP4 samples are shifted onto the presentation's clock,
 * then sorted and merged. Pieces must reach join() in playing order, because the first MP4 segment
 * with samples in a period fixes the clock shift for the rest of it.
 */
#include "TrovikCore/dash/ZRDASHSubtitleTrack.h"

#include "TrovikCore/dash/ZRDASHManifest.h"
#include "TrovikCore/dash/ZRDASHTextSamples.h"
#include "TrovikCore/media/ZRSubtitleSaver.h"
#include "TrovikCore/media/ZRTTMLCues.h"
#include "TrovikCore/media/ZRWebVTTCues.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"

#include <QHash>
#include <QUrlQuery>
#include <memory>

namespace {

constexpr qint64 manifestLimit = 4 * 1024 * 1024;
constexpr qint64 pieceLimit = 8 * 1024 * 1024;
constexpr qint64 joinedLimit = 16 * 1024 * 1024;
// Seconds. Times come from divisions and sums of doubles, so two that should meet are compared
// with this slack instead of exactly.
constexpr double tolerance = 0.001;
// Written by trackURL() and read by representationOf(); links already made stop being recognised
// if it changes.
const QString subtitlesKey = QStringLiteral("subtitles");

using Cue = ZRSubtitleCue;
using Representation = ZRDASHManifest::Representation;

// True for markup only, that is TTML: the first 64 bytes, trimmed, must begin with "<", with or
// without a UTF-8 byte order mark. Plain WebVTT gives false, and the callers rely on that to tell
// the two apart.
bool isText(const QByteArray& data)
{
    const QByteArray start = data.left(64).trimmed();
    return start.startsWith("<") || start.startsWith("\xef\xbb\xbf<");
}

QList<Cue> textCues(const QByteArray& data)
{
    // A TTML document that does not parse adds no cues, so one bad segment does not fail the whole
    // track.
    if (isText(data))
        return ZRTTMLCues::parse(data).value_or(QList<Cue> {});
    return ZRWebVTTCues::parse(data).cues;
}

// A WebVTT sample holds its cues as "vttc" boxes ("vtte" is an empty stretch).
QList<Cue> sampleCues(const ZRDASHTextSamples::Sample& sample)
{
    QList<Cue> cues;
    for (const ZRDASHTextSamples::Box& box : ZRDASHTextSamples::boxesIn(sample.data)) {
        if (box.type != "vttc")
            continue;
        // The cue has no times of its own in the box; it lasts as long as its sample, still on the
        // media clock until placed() shifts it.
        Cue cue { sample.time, sample.time + sample.duration, {}, {} };
        for (const ZRDASHTextSamples::Box& part : ZRDASHTextSamples::boxesIn(box.payload)) {
            if (part.type == "payl")
                cue.text = QString::fromUtf8(part.payload).trimmed();
            else if (part.type == "sttg")
                cue.settings = QString::fromUtf8(part.payload).trimmed();
        }
        if (!cue.text.isEmpty())
            cues.append(cue);
    }
    return cues;
}

// Cues written with times that all lie before their segment count from the segment's start
// (some packagers do that); otherwise they are on the period's clock.
QList<Cue> placed(QList<Cue> cues, double origin, double segmentStart)
{
    // With origin 0 and a segment at 10, cues ending by 10 count from the segment: 1 to 3 becomes
    // 11 to 13. A cue from 10 to 12 ends later, so the whole list is shifted by the origin alone.
    // One late cue is enough to decide for all. When both arguments are equal the test is off and
    // the shift is the same either way.
    const bool relative = segmentStart > origin + tolerance && !cues.isEmpty()
        && std::all_of(cues.cbegin(), cues.cend(), [&](const Cue& cue) { return origin + cue.end <= segmentStart + tolerance; });
    const double shift = relative ? segmentStart : origin;
    for (Cue& cue : cues) {
        cue.start += shift;
        cue.end += shift;
    }
    return cues;
}

// A cue split across samples or segments (as fragmented WebVTT does) is one cue again.
QList<Cue> merged(QList<Cue> cues)
{
    // Sorting by start lets one pass find a continuation after its beginning; being stable, it
    // keeps cues with equal starts in the order they were read.
    std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.start < b.start; });
    QList<Cue> result;
    // Maps settings and text to the index in result of the latest cue with them, so other cues may
    // lie between two halves.
    QHash<QString, qsizetype> open;
    for (const Cue& cue : cues) {
        const QString key = cue.settings + u'\n' + cue.text;
        const auto last = open.constFind(key);
        // "Hi" at 0 to 2 and again at 2 to 3 becomes 0 to 3. If the repeat starts at 5, it is a
        // new cue and takes over the key below.
        if (last != open.cend() && std::abs(result.at(*last).end - cue.start) <= tolerance) {
            result[*last].end = qMax(result.at(*last).end, cue.end);
            continue;
        }
        open.insert(key, result.size());
        result.append(cue);
    }
    return result;
}

// Empty when the fragment does not name a track, which registerWithSubtitleSaver() uses as its
// test.
QString representationOf(const QUrl& url) { return QUrlQuery(url.fragment()).queryItemValue(subtitlesKey); }

// The representation a period holds for the track: the same one, else the first text one in its language.
const Representation* textRepresentation(const ZRDASHManifest::Period& period, const QString& id, const QString& language)
{
    const Representation* sameLanguage = nullptr;
    for (const Representation& representation : period.representations) {
        if (representation.type != ZRDASHManifest::ContentType::Text)
            continue;
        // An ID match wins even after a language match was found earlier in the list. The pointer
        // returned leads into the period's own list, so the manifest must outlive it.
        if (representation.id == id)
            return &representation;
        if (!sameLanguage && representation.language == language)
            sameLanguage = &representation;
    }
    return sameLanguage;
}

struct Piece {
    QUrl uri;
    std::optional<ZRHLSPlaylist::ByteRange> range;
};

// Both times are seconds on the presentation's clock; start equals periodStart for a period's
// first piece.
struct Planned {
    std::optional<Piece> initialization;
    Piece media;
    double periodStart = 0;
    double start = 0;
};

QList<Planned> plan(const ZRDASHManifest& manifest, const QString& id)
{
    QList<Planned> planned;
    QString language;
    for (const ZRDASHManifest::Period& period : manifest.periods) {
        // The ID is compared again because the lookup may fall back to a representation without a
        // language, which must not pass for the track itself.
        if (const Representation* first = textRepresentation(period, id, {}); first && first->id == id) {
            language = first->language;
            break;
        }
    }
    for (const ZRDASHManifest::Period& period : manifest.periods) {
        const Representation* representation = textRepresentation(period, id, language);
        if (!representation)
            continue;
        // No initialization is planned here: the file is taken whole, and the sample reader looks
        // for the timescale in the segment itself first.
        if (representation->segments.isEmpty()) { // SegmentBase: the one file holds every sample
            planned.append({ std::nullopt, { representation->baseURL, {} }, period.start, period.start });
            continue;
        }
        // Starts are summed from durations: a period at 60 with segments of 4 s places them at 60,
        // 64 and 68.
        double start = period.start;
        for (const ZRHLSPlaylist::Segment& segment : representation->segments) {
            Planned piece { std::nullopt, { segment.uri, segment.byteRange }, period.start, start };
            if (segment.map)
                piece.initialization = Piece { segment.map->uri, segment.map->byteRange };
            planned.append(piece);
            start += segment.duration;
        }
    }
    return planned;
}

QByteArray sliced(const QByteArray& body, const std::optional<ZRHLSPlaylist::ByteRange>& range)
{
    if (!range)
        return body;
    // A range starting past the end gives empty bytes; one that runs over the end is cut short by
    // mid().
    return range->offset < body.size() ? body.mid(range->offset, range->length) : QByteArray();
}

} // namespace

QByteArray ZRDASHSubtitleTrack::join(const QList<Segment>& segments)
{
    QList<Cue> cues;
    std::optional<double> periodShift;
    // The period start that periodShift was worked out for. Both are set together, and a segment
    // from another period replaces them.
    std::optional<double> shiftsPeriod;
    for (const Segment& segment : segments) {
        if (!ZRDASHTextSamples::looksLikeMP4(segment.data)) {
            cues += placed(textCues(segment.data), segment.periodStart, segment.start);
            continue;
        }
        const QList<ZRDASHTextSamples::Sample> samples = ZRDASHTextSamples::read(segment.initialization, segment.data);
        if (samples.isEmpty())
            continue;
        // A period's media clock need not start at zero: its first segment sets where it lies.
        if (!shiftsPeriod || *shiftsPeriod != segment.periodStart) {
            shiftsPeriod = segment.periodStart;
            // If a segment placed at 60 has its first sample at 3600, the shift is -3540, and a
            // later sample at 3604 lands at 64. Keeping one shift for the period preserves gaps
            // between its segments.
            periodShift = segment.start - samples.first().time;
        }
        for (const ZRDASHTextSamples::Sample& sample : samples) {
            if (!isText(sample.data)) {
                // Sample times are already on the track's clock, so origin and segment start are
                // passed as equal to keep placed() from treating them as relative.
                cues += placed(sampleCues(sample), *periodShift, *periodShift);
                continue;
            }
            // A TTML document's times are on the track's clock, or count from its sample.
            cues += placed(textCues(sample.data), *periodShift, *periodShift + sample.time);
        }
    }
    // Merging waits until all segments are in, as a cue may continue across a segment border.
    return ZRWebVTTCues::write(merged(cues));
}

QUrl ZRDASHSubtitleTrack::trackURL(const QUrl& manifestURL, const QString& representationID)
{
    QUrl link = manifestURL.adjusted(QUrl::RemoveFragment);
    QUrlQuery fragment;
    fragment.addQueryItem(subtitlesKey, representationID);
    // StrictMode expects text that is already valid in a URL, hence the full encoding.
    link.setFragment(fragment.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    return link;
}

// Runs in two stages, manifest and then files, and each way through the callbacks ends in one call
// of completion.
void ZRDASHSubtitleTrack::load(QNetworkAccessManager* network, const QUrl& trackURL, const QByteArray& referer, const QObject* context,
    std::function<void(const ZRResourceFetchResult&)> completion)
{
    const QString id = representationOf(trackURL);
    ZRResourceFetch::fetch(network, trackURL.adjusted(QUrl::RemoveFragment), referer, context,
        [network, referer, context, completion, id](const ZRResourceFetchResult& result) {
            const std::optional<ZRDASHManifest> manifest = result.ok ? ZRDASHManifest::parse(result.body, result.finalURL) : std::nullopt;
            const QList<Planned> planned = manifest ? plan(*manifest, id) : QList<Planned> {};
            if (planned.isEmpty()) {
                ZRResourceFetchResult failed = result;
                failed.ok = false;
                // A failed fetch keeps its own message; this one covers a body that is no manifest
                // and a plan without pieces.
                if (result.ok)
                    failed.errorMessage = Localized("The subtitle track is no longer in the stream's manifest.");
                completion(failed);
                return;
            }
            // Each file once, one after the other: subtitle segments are small. Ranges are cut from their file.
            QList<QUrl> files;
            QHash<QUrl, qsizetype> fileIndex;
            // Gives each file one place in the list, whose index later finds its body. Two
            // segments sharing an initialization file need three fetches, not four.
            const auto add = [&](const QUrl& uri) {
                if (!fileIndex.contains(uri)) {
                    fileIndex.insert(uri, files.size());
                    files.append(uri);
                }
            };
            for (const Planned& piece : planned) {
                if (piece.initialization)
                    add(piece.initialization->uri);
                add(piece.media.uri);
            }
            // The inner callback runs after this one has returned, so it captures the plan and the
            // index by value.
            ZRResourceFetch::fetchInOrder(network, files, referer, context,
                [completion, result, planned, fileIndex](const QList<QByteArray>& bodies, const std::optional<ZRResourceFetchResult>& failure) {
                    if (failure) {
                        completion(*failure);
                        return;
                    }
                    const auto body = [&](const Piece& piece) { return sliced(bodies.at(fileIndex.value(piece.uri)), piece.range); };
                    QList<Segment> segments;
                    for (const Planned& piece : planned)
                        segments.append({ piece.initialization ? body(*piece.initialization) : QByteArray(), body(piece.media), piece.periodStart, piece.start });
                    // Starting from the manifest's successful result keeps its remaining fields;
                    // only body and type are replaced.
                    ZRResourceFetchResult whole = result;
                    whole.body = join(segments);
                    whole.contentType = QStringLiteral("text/vtt");
                    completion(whole);
                }, pieceLimit, joinedLimit);
        }, manifestLimit);
}

void ZRDASHSubtitleTrack::registerWithSubtitleSaver()
{
    ZRSubtitleSaver::registerLoader([](const ZRSubtitleQuality& track) { return !representationOf(track.url).isEmpty(); }, &load);
}
