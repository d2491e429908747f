/*
 * Turns the bytes of a DASH manifest into periods, representations and HLS-style segments. The XML
 * first becomes an Element tree; parse then walks it from root to representation, handing down the
 * base URL and the segment information gathered so far. At the bottom a Reader turns one
 * representation's template, list or base information into segments. Inherited information points
 * into the tree, so the tree has to outlive the walk. A crossed segment limit or a numeric
 * overflow does not fail the parse: it sets a flag on the manifest and stops adding segments to
 * that representation.
 */
#include "TrovikCore/dash/ZRDASHManifest.h"

#include "TrovikCore/dash/ZRPageManifestProtection.h"
#include "ZRCore/ZRTime.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace {

using Segment = ZRHLSPlaylist::Segment;
using ByteRange = ZRHLSPlaylist::ByteRange;

// The manifest as a small tree; manifests are read whole under a size limit anyway.
struct Element {
    QString name;
    QHash<QString, QString> attributes;
    QList<Element> children;
    QString text;

    // Searches direct children only and returns the first match. The pointer leads into this
    // element's own list, so it holds only while the tree is neither changed nor destroyed.
    const Element* child(QLatin1String childName) const
    {
        for (const Element& each : children)
            if (each.name == childName)
                return &each;
        return nullptr;
    }
    // Keeps document order, which timeline entries and segment lists depend on; the pointers have
    // the same lifetime as those from child().
    QList<const Element*> all(QLatin1String childName) const
    {
        QList<const Element*> found;
        for (const Element& each : children)
            if (each.name == childName)
                found.append(&each);
        return found;
    }
    // A missing attribute gives an empty string, so callers cannot tell it from one that is
    // present but empty.
    QString attribute(const char* key) const { return attributes.value(QLatin1String(key)); }
};

// Keeps the open elements on a stack and moves each into its parent when its end tag arrives, so
// an element is attached only once its own children and text are complete. Gives nothing for
// malformed XML or for a root other than MPD.
std::optional<Element> readTree(const QByteArray& manifest)
{
    // QXmlStreamReader expands no external entities.
    QXmlStreamReader reader(manifest);
    QList<Element> stack;
    std::optional<Element> root;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            Element element;
            // name() leaves out the namespace prefix, for elements and attributes alike, so
            // lookups work whatever prefix a manifest uses.
            element.name = reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element.attributes.insert(attribute.name().toString(), attribute.value().toString());
            stack.append(element);
        } else if (token == QXmlStreamReader::Characters && !stack.isEmpty()) {
            // The reader may deliver text in several pieces, around child elements for instance,
            // so pieces are joined here and trimmed only at the end tag.
            stack.last().text += reader.text();
        } else if (token == QXmlStreamReader::EndElement && !stack.isEmpty()) {
            Element done = stack.takeLast();
            done.text = done.text.trimmed();
            if (stack.isEmpty())
                root = done;
            else
                stack.last().children.append(done);
        }
    }
    // An error after the root has closed rejects the manifest too, although a tree was already
    // built.
    if (reader.hasError() || !root || root->name != QLatin1String("MPD"))
        return std::nullopt;
    return root;
}

// Only the first BaseURL of a level counts. A relative one builds on the outer level: "video/"
// under "/a/list.mpd" gives "/a/video/". Without one the outer URL is passed on unchanged.
QUrl resolvedBase(const QUrl& outer, const Element& element)
{
    const Element* base = element.child(QLatin1String("BaseURL"));
    return base && !base->text.isEmpty() ? outer.resolved(QUrl(base->text)) : outer;
}

// The fallback covers missing text, non-integers such as "1.5" and values beyond 64 bits. Negative
// numbers pass through, so callers that need a positive value check for it themselves.
qint64 number(const QString& text, qint64 fallback)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

// "first-last", both included.
std::optional<ByteRange> rangeOf(const QString& text)
{
    // Position 0 is refused as well as a missing dash, so a suffix form such as "-500" is no
    // range.
    const qsizetype dash = text.indexOf(u'-');
    if (dash <= 0)
        return std::nullopt;
    bool firstOk = false, lastOk = false;
    const qint64 first = text.left(dash).trimmed().toLongLong(&firstOk);
    const qint64 last = text.mid(dash + 1).trimmed().toLongLong(&lastOk);
    // Refusing the largest 64-bit value keeps the length below from overflowing when the range
    // starts at 0.
    if (!firstOk || !lastOk || first < 0 || last < first || last == std::numeric_limits<qint64>::max())
        return std::nullopt;
    // The length comes first, then the offset: "100-199" becomes 100 bytes from offset 100.
    return ByteRange { last - first + 1, first };
}

// Segment information is inherited: a deeper level's attributes override the outer ones.
struct Inherited {
    QHash<QString, QString> attributes;
    // These pointers are not owned; they lead into the tree that parse holds for the whole walk.
    const Element* timeline = nullptr;
    const Element* initialization = nullptr;
    QList<const Element*> segmentURLs;
    // Set once any level carries the element, even an empty one; the choice between template, list
    // and base rests on it.
    bool present = false;

    // Returns a merged copy and leaves this level untouched, so sibling sets and representations
    // start from the same outer state. Attributes merge one by one: an outer timescale survives an
    // inner element that sets only media.
    Inherited deeper(const Element* element) const
    {
        if (!element)
            return *this;
        Inherited result = *this;
        result.present = true;
        for (auto it = element->attributes.cbegin(); it != element->attributes.cend(); ++it)
            result.attributes.insert(it.key(), it.value());
        // Child elements are replaced whole, not merged: an inner timeline or list of segment URLs
        // discards the outer one.
        if (const Element* timeline = element->child(QLatin1String("SegmentTimeline")))
            result.timeline = timeline;
        if (const Element* initialization = element->child(QLatin1String("Initialization")))
            result.initialization = initialization;
        const QList<const Element*> urls = element->all(QLatin1String("SegmentURL"));
        if (!urls.isEmpty())
            result.segmentURLs = urls;
        return result;
    }
    QString value(const char* key) const { return attributes.value(QLatin1String(key)); }
};

// The three kinds are inherited side by side, because which one applies is decided only at the
// representation, after its own elements are merged in.
struct Levels {
    Inherited segmentTemplate;
    Inherited segmentList;
    Inherited segmentBase;

    Levels deeper(const Element& element) const
    {
        return { segmentTemplate.deeper(element.child(QLatin1String("SegmentTemplate"))),
            segmentList.deeper(element.child(QLatin1String("SegmentList"))),
            segmentBase.deeper(element.child(QLatin1String("SegmentBase"))) };
    }
};

// The order of the tests decides. Text goes first because subtitles packed in MP4 may show it only
// in their codecs. Video goes before audio so that "avc1.64001f,mp4a.40.2" is seen to carry both
// and becomes Muxed, not Audio.
ZRDASHManifest::ContentType typeOf(const QString& contentType, const QString& mimeType, const QString& codecs)
{
    using Type = ZRDASHManifest::ContentType;
    const QString content = contentType.toLower();
    const QString mime = mimeType.toLower();
    const QString codecList = codecs.toLower();
    const bool namesAudio = codecList.contains(QLatin1String("mp4a")) || codecList.contains(QLatin1String("ac-3"))
        || codecList.contains(QLatin1String("ec-3")) || codecList.contains(QLatin1String("opus")) || codecList.contains(QLatin1String("vorbis"));
    const bool namesVideo = codecList.contains(QLatin1String("avc")) || codecList.contains(QLatin1String("hvc"))
        || codecList.contains(QLatin1String("hev")) || codecList.contains(QLatin1String("vp9")) || codecList.contains(QLatin1String("vp09"))
        || codecList.contains(QLatin1String("av01")) || codecList.contains(QLatin1String("vp8"));
    if (content == QLatin1String("text") || mime.startsWith(QLatin1String("text/")) || mime.contains(QLatin1String("ttml"))
        || codecList.contains(QLatin1String("stpp")) || codecList.contains(QLatin1String("wvtt")))
        return Type::Text;
    if (content == QLatin1String("video") || mime.startsWith(QLatin1String("video/")) || namesVideo)
        return namesAudio ? Type::Muxed : Type::Video;
    if (content == QLatin1String("audio") || mime.startsWith(QLatin1String("audio/")) || namesAudio)
        return Type::Audio;
    return Type::Other;
}

// What a live template without a timeline needs to know which segments exist now.
struct LiveClock {
    std::optional<QDateTime> availabilityStart;
    double periodStart = 0;
    // In seconds; stays in force when the manifest gives no positive timeShiftBufferDepth.
    double timeShiftBuffer = 60;
    QDateTime now;
};

// Builds the representations of one period. It reads isLive from the manifest it refers to, so
// that must be set before any representation is read.
class Reader {
public:
    Reader(ZRDASHManifest& manifest, const LiveClock& clock) : m_manifest(manifest), m_clock(clock) {}

    void representation(const Element& set, const Element& element, const QUrl& outerBase, const Levels& outer,
        ZRDASHManifest::Period& period, double periodDuration)
    {
        // The representation's own attribute wins over that of its adaptation set; an empty one
        // counts as missing.
        const auto inherited = [&](const char* key) {
            const QString own = element.attribute(key);
            return own.isEmpty() ? set.attribute(key) : own;
        };
        ZRDASHManifest::Representation representation;
        representation.id = element.attribute("id");
        representation.mimeType = inherited("mimeType");
        representation.codecs = inherited("codecs");
        representation.language = set.attribute("lang");
        representation.width = int(number(inherited("width"), 0));
        representation.height = int(number(inherited("height"), 0));
        representation.bandwidth = number(element.attribute("bandwidth"), 0);
        representation.type = typeOf(inherited("contentType"), representation.mimeType, representation.codecs);
        if (const Element* label = set.child(QLatin1String("Label")))
            representation.label = label->text;
        // The id, bandwidth and base URL must be in place before the segment functions below run,
        // since those expand templates and resolve links with them.
        representation.baseURL = resolvedBase(outerBase, element);
        const Levels levels = outer.deeper(element);
        // A template wins over a list, and a list over a base. The last branch also takes
        // representations with no segment information at all, which become one whole file.
        if (levels.segmentTemplate.present)
            templateSegments(representation, levels.segmentTemplate, periodDuration);
        else if (levels.segmentList.present)
            listSegments(representation, levels.segmentList);
        else
            baseSegments(representation, levels.segmentBase);
        period.representations.append(representation);
    }

private:
    // Tests a count before segments are made for it, so a tiny manifest cannot demand a huge list.
    // A refusal leaves its mark on the whole manifest, not just on this representation.
    bool counted(qint64 count)
    {
        if (count < 0 || count > ZRDASHManifest::segmentLimit) {
            m_manifest.hasTooManySegments = true;
            return false;
        }
        return true;
    }

    static std::optional<ZRHLSPlaylist::Map> initialization(const ZRDASHManifest::Representation& representation, const QString& link,
        const QString& range)
    {
        if (link.isEmpty() && range.isEmpty())
            return std::nullopt;
        ZRHLSPlaylist::Map map;
        // A range without a link refers to the representation's own file.
        map.uri = link.isEmpty() ? representation.baseURL : representation.baseURL.resolved(QUrl(link));
        if (!range.isEmpty())
            map.byteRange = rangeOf(range);
        return map;
    }

    static void append(ZRDASHManifest::Representation& representation, const QUrl& uri, double duration,
        const std::optional<ByteRange>& range = std::nullopt, const std::optional<ZRHLSPlaylist::Map>& map = std::nullopt,
        std::optional<qint64> sequence = std::nullopt)
    {
        Segment segment;
        segment.uri = uri;
        segment.duration = duration;
        segment.byteRange = range;
        segment.map = map;
        // Without an explicit number the segment's position serves, counted from 0.
        segment.sequenceNumber = sequence.value_or(representation.segments.size());
        representation.segments.append(segment);
    }

    // Takes one of three routes: an explicit timeline if there is one, otherwise a fixed duration
    // counted against the clock when live, or against the period's length when not. Times in links
    // are in timescale units, segment durations in seconds.
    void templateSegments(ZRDASHManifest::Representation& representation, const Inherited& info, double periodDuration)
    {
        const QString media = info.value("media");
        // At least 1, because durations are divided by it.
        const qint64 timescale = qMax<qint64>(1, number(info.value("timescale"), 1));
        const qint64 startNumber = number(info.value("startNumber"), 1);
        const QString id = representation.id;
        const qint64 bandwidth = representation.bandwidth;
        std::optional<ZRHLSPlaylist::Map> map;
        // One map is shared by all segments of the representation; its link is expanded with the
        // start number and time 0.
        if (const QString init = info.value("initialization"); !init.isEmpty())
            map = ZRHLSPlaylist::Map { representation.baseURL.resolved(QUrl(ZRDASHManifest::expandTemplate(init, id, bandwidth, startNumber, 0))), {} };
        if (media.isEmpty())
            return;
        const auto link = [&](qint64 segmentNumber, qint64 time) {
            return representation.baseURL.resolved(QUrl(ZRDASHManifest::expandTemplate(media, id, bandwidth, segmentNumber, time)));
        };
        if (info.timeline) {
            const qint64 presentationOffset = number(info.value("presentationTimeOffset"), 0);
            // In timescale units and on the same axis as the entries' t: offset 9000, timescale
            // 1000 and a 10 s period end at 19000.
            const double periodEnd = presentationOffset + periodDuration * double(timescale);
            qint64 time = 0;
            qint64 segmentNumber = startNumber;
            for (const Element* entry : info.timeline->all(QLatin1String("S"))) {
                // An entry without t starts where the previous one ended.
                time = number(entry->attribute("t"), time);
                const qint64 duration = number(entry->attribute("d"), 0);
                qint64 repeat = number(entry->attribute("r"), 0);
                if (duration <= 0)
                    continue;
                if (repeat < 0) { // until the period ends
                    // With the end at 10000, time 4000 and d 2000, this is ceil(3) - 1 = 2
                    // repeats, so segments start at 4000, 6000 and 8000. An unknown period length
                    // gives no repeats, just the one segment.
                    const double left = periodDuration > 0 ? std::ceil((periodEnd - double(time)) / double(duration)) - 1 : 0;
                    // Falling back to the limit itself makes the second check below fail, since
                    // the entry's first segment comes on top of the repeats.
                    repeat = std::isfinite(left) && left < double(ZRDASHManifest::segmentLimit) ? qMax<qint64>(0, qint64(left)) : ZRDASHManifest::segmentLimit;
                }
                // The repeat count is checked alone first so that the sum in the second check
                // cannot overflow.
                if (!counted(repeat) || !counted(representation.segments.size() + repeat + 1))
                    return;
                for (qint64 index = 0; index <= repeat; ++index) {
                    // The start time serves as sequence number, so a segment keeps it however many
                    // entries stand before it.
                    append(representation, link(segmentNumber++, time), double(duration) / double(timescale), std::nullopt, map, time);
                    // Tested before adding, because signed overflow is undefined behaviour.
                    if (time > std::numeric_limits<qint64>::max() - duration) {
                        m_manifest.hasTooManySegments = true;
                        return;
                    }
                    time += duration;
                }
            }
            return;
        }
        const qint64 duration = number(info.value("duration"), 0);
        if (duration > 0 && m_manifest.isLive) {
            liveSegments(representation, duration, timescale, startNumber, link, map);
            return;
        }
        if (duration <= 0 || periodDuration <= 0)
            return;
        // The small tolerance in the rounding below keeps floating-point noise from adding a
        // segment: 5.0000000001 counts as 5, while 4.5 still becomes 5.
        const double exact = periodDuration * double(timescale) / double(duration);
        if (!std::isfinite(exact) || !counted(qint64(std::ceil(exact - 1e-6))))
            return;
        const qint64 count = qint64(std::ceil(exact - 1e-6));
        for (qint64 index = 0; index < count; ++index) {
            // The last segment gets what remains: a 9 s period in 2 s segments has five, the last
            // lasting 9 - 8 = 1 s.
            const double seconds = index + 1 < count ? double(duration) / double(timescale) : periodDuration - double(index * duration) / double(timescale);
            append(representation, link(startNumber + index, index * duration), seconds, std::nullopt, map, startNumber + index);
        }
    }

    // The segments complete by now that the time-shift buffer still holds.
    template<typename Link>
    void liveSegments(ZRDASHManifest::Representation& representation, qint64 duration, qint64 timescale, qint64 startNumber,
        const Link& link, const std::optional<ZRHLSPlaylist::Map>& map)
    {
        if (!m_clock.availabilityStart)
            return;
        const double seconds = double(duration) / double(timescale);
        // Seconds since this period began, not since the stream did.
        const double elapsed = double(m_clock.availabilityStart->msecsTo(m_clock.now)) / 1000.0 - m_clock.periodStart;
        if (elapsed < seconds || !std::isfinite(elapsed))
            return;
        // With 100 s elapsed, 4 s segments and a 60 s buffer, 25 are complete and 15 are kept:
        // indexes 10 to 24, or numbers 11 to 25 when startNumber is 1.
        const qint64 complete = qint64(std::floor(elapsed / seconds));
        const qint64 kept = qMax<qint64>(1, qint64(std::ceil(m_clock.timeShiftBuffer / seconds)));
        if (!counted(qMin(complete, kept)))
            return;
        for (qint64 index = qMax<qint64>(0, complete - kept); index < complete; ++index)
            append(representation, link(startNumber + index, index * duration), seconds, std::nullopt, map, startNumber + index);
    }

    // Each SegmentURL becomes one segment, all with the same duration, which is 0 if the list
    // states none. An entry without media takes its range from the representation's own file.
    void listSegments(ZRDASHManifest::Representation& representation, const Inherited& info)
    {
        const qint64 timescale = qMax<qint64>(1, number(info.value("timescale"), 1));
        const double duration = double(number(info.value("duration"), 0)) / double(timescale);
        std::optional<ZRHLSPlaylist::Map> map;
        if (info.initialization)
            map = initialization(representation, info.initialization->attribute("sourceURL"), info.initialization->attribute("range"));
        if (!counted(info.segmentURLs.size()))
            return;
        for (const Element* url : info.segmentURLs) {
            const QString media = url->attribute("media");
            const QString range = url->attribute("mediaRange");
            append(representation, media.isEmpty() ? representation.baseURL : representation.baseURL.resolved(QUrl(media)), duration,
                range.isEmpty() ? std::nullopt : rangeOf(range), map);
        }
    }

    // With a readable indexRange the segment list stays empty on purpose: the segments are known
    // only once the index at that range has been fetched.
    void baseSegments(ZRDASHManifest::Representation& representation, const Inherited& info)
    {
        if (info.present && !info.value("indexRange").isEmpty()) {
            representation.indexRange = rangeOf(info.value("indexRange"));
            if (info.initialization)
                representation.initialization = initialization(representation, info.initialization->attribute("sourceURL"),
                    info.initialization->attribute("range"));
            if (representation.indexRange)
                return;
        }
        // One file, fetched whole.
        append(representation, representation.baseURL, 0);
    }

    ZRDASHManifest& m_manifest;
    LiveClock m_clock;
};

} // namespace

// The manifest's own figure wins over the sum. One period of unknown length makes the sum unknown,
// and a sum of zero counts as unknown too.
std::optional<double> ZRDASHManifest::totalDuration() const
{
    if (duration)
        return duration;
    double total = 0;
    for (const Period& period : periods) {
        if (!period.duration)
            return std::nullopt;
        total += *period.duration;
    }
    return total > 0 ? std::optional<double>(total) : std::nullopt;
}

// Copies the text between identifiers unchanged and fills in each identifier:
// "seg-$Number%05d$.m4s" with number 42 gives "seg-00042.m4s". Anything that doesn't match stays
// as written.
QString ZRDASHManifest::expandTemplate(const QString& pattern, const QString& representationID, qint64 bandwidth, qint64 number, qint64 time)
{
    static const QRegularExpression identifier(QStringLiteral("\\$(RepresentationID|Number|Time|Bandwidth)(?:%0?(\\d+)d)?\\$|\\$\\$"));
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = identifier.globalMatch(pattern);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += pattern.mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        const QString name = match.captured(1);
        // No name was captured, so the match was "$$", the escape for a single dollar sign.
        if (name.isEmpty()) {
            result += u'$';
            continue;
        }
        if (name == QLatin1String("RepresentationID")) {
            result += representationID;
            continue;
        }
        const qint64 value = name == QLatin1String("Number") ? number : name == QLatin1String("Time") ? time : bandwidth;
        // A missing width gives 0, meaning no padding; the upper bound limits how long a string
        // the manifest can ask for.
        const int width = qBound(0, match.captured(2).toInt(), 32);
        result += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
    }
    return result + pattern.mid(last);
}

// Gives nothing only when the tree cannot be read. Protected, live and oversized manifests still
// return a result with flags set, so the caller has to look at those. `now` matters only for live
// templates without a timeline.
std::optional<ZRDASHManifest> ZRDASHManifest::parse(const QByteArray& manifest, const QUrl& manifestURL, const QDateTime& now)
{
    const std::optional<Element> root = readTree(manifest);
    if (!root)
        return std::nullopt;
    ZRDASHManifest result;
    result.duration = ZRTime::parseISO8601Duration(root->attribute("mediaPresentationDuration"));
    result.isLive = root->attribute("type") == QLatin1String("dynamic");
    result.isProtected = ZRPageManifestProtection::isProtectedDASH(manifest);
    result.minimumUpdatePeriod = ZRTime::parseISO8601Duration(root->attribute("minimumUpdatePeriod"));
    LiveClock clock;
    clock.now = now;
    // Without a valid start time the clock stays unset, and live templates without a timeline then
    // yield no segments.
    if (const QDateTime start = QDateTime::fromString(root->attribute("availabilityStartTime"), Qt::ISODateWithMs); start.isValid())
        clock.availabilityStart = start;
    if (const std::optional<double> buffer = ZRTime::parseISO8601Duration(root->attribute("timeShiftBufferDepth")); buffer && *buffer > 0)
        clock.timeShiftBuffer = *buffer;
    const QUrl base = resolvedBase(manifestURL, *root);
    const QList<const Element*> periods = root->all(QLatin1String("Period"));
    double nextStart = 0;
    for (qsizetype index = 0; index < periods.size(); ++index) {
        const Element& element = *periods.at(index);
        Period period;
        period.id = element.attribute("id");
        // A missing or unreadable start falls back to the end of the previous period.
        period.start = element.attribute("start").isEmpty() ? nextStart : ZRTime::parseISO8601Duration(element.attribute("start")).value_or(nextStart);
        period.duration = ZRTime::parseISO8601Duration(element.attribute("duration"));
        // A period without a duration lasts until the next one starts: starts at 0 and 30 give 30
        // s. The last period takes the rest of the presentation, so 100 s in total with a start at
        // 30 leaves 70 s.
        if (!period.duration && index + 1 < periods.size()) {
            if (const std::optional<double> following = ZRTime::parseISO8601Duration(periods.at(index + 1)->attribute("start")))
                period.duration = *following - period.start;
        }
        if (!period.duration && index + 1 == periods.size() && result.duration)
            period.duration = *result.duration - period.start;
        // Starts and durations that contradict each other leave the length unknown, never negative.
        if (period.duration && *period.duration < 0)
            period.duration.reset();
        // After a period of unknown length the next one falls back to this period's start.
        nextStart = period.start + period.duration.value_or(0);
        const QUrl periodBase = resolvedBase(base, element);
        const Levels periodLevels = Levels().deeper(element);
        // Must come before the Reader is built, as the Reader keeps its own copy of the clock.
        clock.periodStart = period.start;
        Reader reader(result, clock);
        for (const Element* set : element.all(QLatin1String("AdaptationSet"))) {
            const QUrl setBase = resolvedBase(periodBase, *set);
            const Levels setLevels = periodLevels.deeper(*set);
            // An unknown length is passed as 0, which the template code treats as unknown.
            for (const Element* representation : set->all(QLatin1String("Representation")))
                reader.representation(*set, *representation, setBase, setLevels, period, period.duration.value_or(0));
        }
        result.periods.append(period);
    }
    return result;
}
