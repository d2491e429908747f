/*
 * Turns a page's HTML into a list of downloadable items. extract() lets the tag scanner split the
 * page and hands the tags to a Collector, which walks them once in page order. Media elements
 * enter the result as they end, while Open Graph entries, JSON-LD objects and links are set aside
 * and added afterwards in that order. All of them pass through add(), which maps each link to its
 * position and folds repeats into the first mention. Links are resolved against the base address
 * known at that moment, so the order of tags matters.
 */
#include "TrovikCore/page/ZRPageExtractor.h"

#include "TrovikCore/page/ZRPageJSONLDReader.h"
#include "TrovikCore/page/ZRPageTagScanner.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

using Tag = ZRPageTagScanner::Tag;

// Entries are lower case because extensionOf() lower-cases what is looked up here. kindOf() falls
// back on this set when neither the MIME type nor the element settles the kind.
const QSet<QString>& audioExtensions()
{
    static const QSet<QString> extensions { "m4a", "mp3", "aac", "oga", "ogg", "opus", "flac", "wav", "weba" };
    return extensions;
}

// Plain links and JSON-LD embed links are kept only if their extension is in this set, so a format
// missing here vanishes from those two sources.
const QSet<QString>& mediaExtensions()
{
    static const QSet<QString> extensions = audioExtensions()
        + QSet<QString> { "mp4", "m4v", "webm", "mov", "mkv", "ogv", "avi", "ts", "3gp", "m3u8", "mpd" };
    return extensions;
}

// Looks at the path alone, so a query does not get in the way: "/v/Clip.MP4?id=7" gives "mp4". A
// path without a dot gives an empty string, which is in neither set.
QString extensionOf(const QUrl& url) { return QFileInfo(url.path()).suffix().toLower(); }

// Reads two to five digits at the start and ignores what follows: "720p" gives 720, while "auto"
// and "5" give 0, the value for an unknown size.
int leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d{2,5})"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The identity of a link for add(). The fragment is dropped because it is not part of what a
// server is asked for: "a.mp4" and "a.mp4#t=10" are one file.
QString urlKey(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded); }

// Players that load media late leave "src" empty and keep the address in one of these.
QString mediaLink(const Tag& tag)
{
    // The order is the priority: the first attribute that is not blank wins, so a filled "src"
    // beats the lazy ones.
    for (const char* attribute : { "src", "data-src", "data-video-src", "data-lazy-src", "data-original", "data-source", "data-url" }) {
        const QString value = tag.attribute(QLatin1String(attribute)).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// How much a mention says about its rendition; the richer one is kept when a link repeats.
int richness(const ZRPageMedia::Source& source)
{
    // Height counts 2, width and MIME type 1 each, so a mention with just a height beats one with
    // just a type.
    return (source.height > 0 ? 2 : 0) + (source.width > 0 ? 1 : 0) + (source.mimeType.isEmpty() ? 0 : 1);
}

// The richer mention, with what it lacks taken from the other.
ZRPageMedia::Source merged(const ZRPageMedia::Source& known, const ZRPageMedia::Source& other)
{
    // A tie keeps the known mention. If the known one has only a type (1) and the other only a
    // height of 240 (2), the other becomes the base and the type is filled in from the known one.
    const bool otherIsRicher = richness(other) > richness(known);
    ZRPageMedia::Source result = otherIsRicher ? other : known;
    const ZRPageMedia::Source& rest = otherIsRicher ? known : other;
    if (result.mimeType.isEmpty())
        result.mimeType = rest.mimeType;
    if (result.width == 0)
        result.width = rest.width;
    if (result.height == 0)
        result.height = rest.height;
    if (result.label.isEmpty())
        result.label = rest.label;
    // The kind stays as first decided, so a file found in an audio element remains audio when an
    // "og:video" tag repeats its link.
    result.kind = known.kind;
    return result;
}

// The members gather one page's findings and are not reset, so a Collector serves a single run().
class Collector {
public:
    explicit Collector(const QUrl& pageURL) : m_base(pageURL) {}

    ZRPageMedia run(const QList<Tag>& tags)
    {
        for (const Tag& tag : tags)
            visit(tag);
        // Closes an element whose end tag never came; without this its sources would be lost.
        finishElement();
        addOpenGraphItem();
        for (const ZRPageJSONLDReader::MediaObject& object : m_jsonLD)
            addJSONLDItem(object);
        for (const ZRPageMedia::Item& link : m_links)
            add(link);

        // visitMeta() has already stored any "og:title", so that ranks above the document title,
        // and the item titles come last.
        if (m_page.title.isEmpty())
            m_page.title = m_documentTitle;
        // Each page field still empty is taken from the first item that has it.
        for (const ZRPageMedia::Item& item : std::as_const(m_page.items)) {
            if (m_page.title.isEmpty())
                m_page.title = item.title;
            if (m_page.imageURL.isEmpty())
                m_page.imageURL = item.imageURL;
            if (!m_page.duration)
                m_page.duration = item.duration;
        }
        return m_page;
    }

private:
    // Gives an absolute http or https address, or nothing. A blank value is turned away first
    // because resolving it would yield the base address, making the page look like its own media.
    // "data:" and "blob:" links fail the scheme test.
    std::optional<QUrl> resolve(const QString& value) const
    {
        const QString trimmed = value.trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        const QUrl url = m_base.resolved(QUrl(trimmed));
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return std::nullopt;
        return url;
    }

    void visit(const Tag& tag)
    {
        const QString& name = tag.name;
        if (tag.isClosing) {
            if (name == QLatin1String("video") || name == QLatin1String("audio"))
                finishElement();
            return;
        }
        // The first base tag counts, even if its href cannot be used. Links already resolved keep
        // the page's own address as their base.
        if (name == QLatin1String("base") && !m_sawBase) {
            m_sawBase = true;
            if (const std::optional<QUrl> base = resolve(tag.attribute(QStringLiteral("href"))))
                m_base = *base;
        } else if (name == QLatin1String("title") && m_documentTitle.isEmpty()) {
            // The scanner leaves title text raw, so entities are decoded here; simplified() then
            // joins a title broken over several lines.
            m_documentTitle = ZRPageTagScanner::decodeEntities(tag.text).simplified();
        } else if (name == QLatin1String("video") || name == QLatin1String("audio")) {
            startElement(tag);
        } else if (name == QLatin1String("source") && m_element) {
            // A source tag outside an open media element, such as one inside a picture element,
            // has no item to join and is skipped.
            addElementSource(mediaLink(tag), tag);
        } else if (name == QLatin1String("track") && m_element) {
            addTrack(tag);
        } else if (name == QLatin1String("meta")) {
            visitMeta(tag);
        } else if (name == QLatin1String("script")) {
            // Parsed now but added in run(). The links inside stay text until then, so they are
            // resolved against the final base wherever the script stands.
            if (tag.attribute(QStringLiteral("type")).trimmed().toLower() == QLatin1String("application/ld+json"))
                m_jsonLD += ZRPageJSONLDReader::read(tag.text);
        } else if (name == QLatin1String("a")) {
            visitLink(tag);
        }
    }

    void startElement(const Tag& tag)
    {
        // An element still open here had no end tag; it must be added before m_element is
        // overwritten.
        finishElement();
        m_element = ZRPageMedia::Item();
        m_elementIsAudio = tag.name == QLatin1String("audio");
        m_element->title = tag.attribute(QStringLiteral("title")).simplified();
        QString poster = tag.attribute(QStringLiteral("poster"));
        if (poster.trimmed().isEmpty())
            poster = tag.attribute(QStringLiteral("data-poster"));
        if (const std::optional<QUrl> image = resolve(poster))
            m_element->imageURL = *image;
        // An element without a link of its own adds nothing here and gets its sources from its
        // child tags.
        addElementSource(mediaLink(tag), tag);
    }

    // Adds one rendition to the open element, so m_element must be set. It serves both the
    // element's own link and its source children, which carry the same attributes.
    void addElementSource(const QString& link, const Tag& tag)
    {
        const std::optional<QUrl> url = resolve(link);
        if (!url)
            return;
        ZRPageMedia::Source source;
        source.url = *url;
        // Cuts off parameters such as codecs, which would defeat the exact comparison for DASH in
        // kindOf().
        source.mimeType = tag.attribute(QStringLiteral("type")).section(u';', 0, 0).trimmed().toLower();
        source.kind = ZRPageExtractor::kindOf(*url, source.mimeType, m_elementIsAudio);
        source.label = tag.attribute(QStringLiteral("label"));
        if (source.label.isEmpty())
            source.label = tag.attribute(QStringLiteral("title"));
        source.width = leadingNumber(tag.attribute(QStringLiteral("width")));
        source.height = leadingNumber(tag.attribute(QStringLiteral("height")));
        // Players name a rendition by its height in "size", "res" or a "720p" label.
        for (const char* attribute : { "size", "res", "data-res", "data-quality" }) {
            // Tried in turn until one gives a height. The "height" attribute thus has priority,
            // and a word such as "auto" leaves the choice to the next attribute.
            if (source.height == 0)
                source.height = leadingNumber(tag.attribute(QLatin1String(attribute)));
        }
        // The "p" is required so that other numbers are not taken for a height: "1080p HD" gives
        // 1080, "2023 trailer" gives nothing.
        if (source.height == 0 && source.label.contains(QRegularExpression(QStringLiteral("^\\s*\\d{3,4}p"))))
            source.height = leadingNumber(source.label);
        m_element->sources.append(source);
    }

    void addTrack(const Tag& tag)
    {
        QString kind = tag.attribute(QStringLiteral("kind")).trimmed().toLower();
        // A track without a kind counts as subtitles, as in HTML. Chapters, descriptions and
        // metadata tracks hold no subtitles and fall out at the next test.
        if (kind.isEmpty())
            kind = QStringLiteral("subtitles");
        if (kind != QLatin1String("subtitles") && kind != QLatin1String("captions"))
            return;
        const std::optional<QUrl> url = resolve(mediaLink(tag));
        if (!url)
            return;
        ZRPageMedia::SubtitleTrack track;
        track.url = *url;
        track.kind = kind;
        track.languageCode = tag.attribute(QStringLiteral("srclang")).trimmed();
        track.label = tag.attribute(QStringLiteral("label")).trimmed();
        track.isDefault = tag.hasAttribute(QStringLiteral("default"));
        m_element->subtitles.append(track);
    }

    // Hands the open element to add(), which drops it if it collected no sources. Does nothing
    // when no element is open, so a stray end tag has no effect.
    void finishElement()
    {
        if (m_element)
            add(*m_element);
        m_element.reset();
    }

    void visitMeta(const Tag& tag)
    {
        QString property = tag.attribute(QStringLiteral("property")).trimmed().toLower();
        // Accepts pages that put the Open Graph name in "name" instead of "property".
        if (property.isEmpty())
            property = tag.attribute(QStringLiteral("name")).trimmed().toLower();
        const QString content = tag.attribute(QStringLiteral("content")).trimmed();
        if (!property.startsWith(QLatin1String("og:")) || content.isEmpty())
            return;
        if (property == QLatin1String("og:title")) {
            if (m_page.title.isEmpty())
                m_page.title = content.simplified();
        } else if (property == QLatin1String("og:image") || property == QLatin1String("og:image:url")
                   || property == QLatin1String("og:image:secure_url")) {
            // The first image that resolves wins; an unusable one leaves the field open for the
            // next tag.
            if (const std::optional<QUrl> image = resolve(content); image && m_page.imageURL.isEmpty())
                m_page.imageURL = *image;
        } else if (property.startsWith(QLatin1String("og:video")) || property.startsWith(QLatin1String("og:audio"))) {
            visitOpenGraphMedia(property, content);
        }
    }

    // "og:video" starts a new rendition. ":secure_url" is another address of the latest one
    // (and wins), ":url" too when it repeats the latest's link; ":type", ":width" and
    // ":height" describe the latest.
    void visitOpenGraphMedia(const QString& property, const QString& content)
    {
        const bool isAudio = property.startsWith(QLatin1String("og:audio"));
        // The part after the second colon: "og:video:width" gives "width", plain "og:video" an
        // empty string.
        const QString field = property.section(u':', 2);
        // Only the last entry can be added to, and only by tags of its own kind: "og:audio:type"
        // right after a video entry finds nothing to describe.
        OpenGraphEntry* latest = m_openGraph.isEmpty() || m_openGraph.last().isAudio != isAudio ? nullptr : &m_openGraph.last();
        if (field.isEmpty() || field == QLatin1String("url") || field == QLatin1String("secure_url")) {
            const std::optional<QUrl> url = resolve(content);
            if (!url)
                return;
            const bool isSecure = field == QLatin1String("secure_url");
            // Each link field may occur once per entry. With "og:video" A, "og:video:url" A and
            // "og:video:secure_url" B, all three share one entry that ends up at B; a second
            // "og:video:secure_url" opens a new entry.
            const bool belongsToLatest = latest && !field.isEmpty() && !latest->linkFields.contains(field)
                && (isSecure || latest->source.url.isEmpty() || latest->source.url == *url);
            if (!belongsToLatest) {
                m_openGraph.append({ {}, isAudio, {} });
                // Appending may move the list's storage, so the pointer has to be taken again.
                latest = &m_openGraph.last();
            }
            if (latest->source.url.isEmpty() || isSecure)
                latest->source.url = *url;
            latest->linkFields.insert(field);
            return;
        }
        if (!latest)
            return;
        if (field == QLatin1String("type"))
            latest->source.mimeType = content.section(u';', 0, 0).trimmed().toLower();
        else if (field == QLatin1String("width"))
            latest->source.width = leadingNumber(content);
        else if (field == QLatin1String("height"))
            latest->source.height = leadingNumber(content);
    }

    void addOpenGraphItem()
    {
        // The item gets no title of its own, which leaves the page's title in force. When no entry
        // survives the loop, add() drops the empty item.
        ZRPageMedia::Item item;
        for (const OpenGraphEntry& entry : std::as_const(m_openGraph)) {
            ZRPageMedia::Source source = entry.source;
            // An Open Graph video is often the address of an embeddable player page.
            if (source.mimeType == QLatin1String("text/html") || source.mimeType.contains(QLatin1String("flash")))
                continue;
            source.kind = ZRPageExtractor::kindOf(source.url, source.mimeType, entry.isAudio);
            item.sources.append(source);
        }
        add(item);
    }

    void addJSONLDItem(const ZRPageJSONLDReader::MediaObject& object)
    {
        ZRPageMedia::Item item;
        item.title = object.name.simplified();
        item.duration = object.duration;
        if (const std::optional<QUrl> thumbnail = resolve(object.thumbnailURL))
            item.imageURL = *thumbnail;
        // A content link is accepted whatever its extension. An embed link commonly leads to a
        // player page, so it must look like a media file.
        const auto addLink = [&](const QString& link, bool onlyMedia) {
            const std::optional<QUrl> url = resolve(link);
            if (!url || (onlyMedia && !ZRPageExtractor::looksLikeMediaFile(*url)))
                return;
            ZRPageMedia::Source source;
            source.url = *url;
            // A format without a slash, such as "mp4", is not a MIME type. Leaving it out lets
            // kindOf() decide by the extension and the object's type.
            source.mimeType = object.encodingFormat.contains(u'/') ? object.encodingFormat : QString();
            source.kind = ZRPageExtractor::kindOf(*url, source.mimeType, object.isAudio);
            source.width = object.width;
            source.height = object.height;
            item.sources.append(source);
        };
        addLink(object.contentURL, false);
        addLink(object.embedURL, true);
        add(item);
    }

    void visitLink(const Tag& tag)
    {
        const std::optional<QUrl> url = resolve(tag.attribute(QStringLiteral("href")));
        if (!url || !ZRPageExtractor::looksLikeMediaFile(*url))
            return;
        ZRPageMedia::Item item;
        item.title = tag.attribute(QStringLiteral("title")).simplified();
        ZRPageMedia::Source source;
        source.url = *url;
        source.mimeType = tag.attribute(QStringLiteral("type")).section(u';', 0, 0).trimmed().toLower();
        source.kind = ZRPageExtractor::kindOf(*url, source.mimeType);
        item.sources.append(source);
        // Set aside, not added: a link standing above the player would otherwise claim the file,
        // and the player's remaining renditions would end up in a second item.
        m_links.append(item);
    }

    // Keeps sources not seen before; a known source takes over what it lacked, and the
    // item it belongs to takes over a missing title, picture or duration.
    void add(ZRPageMedia::Item item)
    {
        // Sources new to the page. They are filed under the index this item will have once
        // appended: with two items present, its first source is recorded as (2, 0).
        QList<ZRPageMedia::Source> fresh;
        for (const ZRPageMedia::Source& source : std::as_const(item.sources)) {
            const QString key = urlKey(source.url);
            const auto known = m_sourceLocation.constFind(key);
            if (known == m_sourceLocation.constEnd()) {
                m_sourceLocation.insert(key, { m_page.items.size(), fresh.size() });
                fresh.append(source);
                continue;
            }
            // An index equal to the list's size can only come from this very item, whose sources
            // are still in fresh and not yet in the list.
            if (known->first == m_page.items.size()) {
                // Named twice within this item ("AUTO" and "240p" for one file).
                fresh[known->second] = merged(fresh.at(known->second), source);
                continue;
            }
            // Recorded positions stay valid because items and sources are appended or merged in
            // place, never removed or reordered.
            ZRPageMedia::Item& owner = m_page.items[known->first];
            owner.sources[known->second] = merged(owner.sources.at(known->second), source);
            if (owner.title.isEmpty())
                owner.title = item.title;
            if (owner.imageURL.isEmpty())
                owner.imageURL = item.imageURL;
            if (!owner.duration)
                owner.duration = item.duration;
        }
        // No position was recorded for the coming index in this case, so the next item can take
        // it.
        if (fresh.isEmpty())
            return;
        item.sources = fresh;
        m_page.items.append(item);
    }

    QUrl m_base;
    bool m_sawBase = false;
    QString m_documentTitle;
    ZRPageMedia m_page;
    // Set from the start of a media element until it ends; its sources and tracks gather here.
    std::optional<ZRPageMedia::Item> m_element;
    bool m_elementIsAudio = false;
    struct OpenGraphEntry {
        ZRPageMedia::Source source;
        bool isAudio = false;
        // Link fields seen so far, with an empty string for the plain tag; a repeated field marks
        // the next entry.
        QSet<QString> linkFields;
    };
    QList<OpenGraphEntry> m_openGraph;
    QList<ZRPageJSONLDReader::MediaObject> m_jsonLD;
    QList<ZRPageMedia::Item> m_links;
    // Keyed by urlKey().
    QHash<QString, std::pair<qsizetype, qsizetype>> m_sourceLocation; // item index, source index
};

} // namespace

ZRPageMedia ZRPageExtractor::extract(const QByteArray& html, const QUrl& pageURL)
{
    return Collector(pageURL).run(ZRPageTagScanner::scan(html));
}

// The order of the tests is the ranking. Manifests come first, so an "m3u8" link is HLS even
// inside an audio element or with a "video/" type.
ZRPageMedia::Kind ZRPageExtractor::kindOf(const QUrl& url, const QString& mimeType, bool isAudioElement)
{
    const QString extension = extensionOf(url);
    const QString mime = mimeType.toLower();
    if (extension == QLatin1String("m3u8") || mime.contains(QLatin1String("mpegurl")))
        return ZRPageMedia::Kind::HLS;
    if (extension == QLatin1String("mpd") || mime == QLatin1String("application/dash+xml"))
        return ZRPageMedia::Kind::DASH;
    // A stated video type outranks the audio element and the extension, so "video/mp4" inside an
    // audio element gives Video.
    if (mime.startsWith(QLatin1String("video/")))
        return ZRPageMedia::Kind::Video;
    if (isAudioElement || mime.startsWith(QLatin1String("audio/")) || audioExtensions().contains(extension))
        return ZRPageMedia::Kind::Audio;
    // With no sign either way, video is assumed.
    return ZRPageMedia::Kind::Video;
}

bool ZRPageExtractor::looksLikeMediaFile(const QUrl& url)
{
    return mediaExtensions().contains(extensionOf(url));
}
