/*
 * Feeds saved and inline HTML to ZRPageExtractor::extract and compares the ZRPageMedia that comes
 * back. An item stands for one piece of media and its sources for the renditions of it, so
 * comparing addresses as a list of lists fixes both the grouping and the order. The page address
 * passed in matters too, since relative links are resolved from it unless the HTML names another
 * base. The last two tests go below the extractor and call ZRPageTagScanner directly.
 */
#include "TrovikCore/page/ZRPageExtractor.h"
#include "TrovikCore/page/ZRPageJSONLDReader.h"
#include "TrovikCore/page/ZRPageTagScanner.h"

#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Kind = ZRPageMedia::Kind;

// The HTML is read from the test data folder; pageURL plays the address it was loaded from.
ZRPageMedia extractFixture(const QString& name, const char* pageURL)
{
    QFile file(testDataPath(QStringLiteral("pages/") + name));
    // EXPECT and not ASSERT, because the ASSERT macros leave with a plain return, which does not
    // compile in a function that returns a value. A fixture that fails to open is reported here
    // and goes on as empty HTML.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return ZRPageExtractor::extract(file.readAll(), QUrl(QString::fromUtf8(pageURL)));
}

QStringList sourceURLs(const ZRPageMedia::Item& item)
{
    QStringList urls;
    for (const ZRPageMedia::Source& source : item.sources)
        urls.append(source.url.toString());
    return urls;
}

// Keeps the nesting, so { { a, b }, { c } } differs from { { a }, { b }, { c } }: a rendition
// split off into an item of its own fails the comparison.
QList<QStringList> allSourceURLs(const ZRPageMedia& media)
{
    QList<QStringList> items;
    for (const ZRPageMedia::Item& item : media.items)
        items.append(sourceURLs(item));
    return items;
}

} // namespace

TEST(ExtractionPage, VideoElementWithSourcesTracksAndPoster)
{
    const ZRPageMedia media = extractFixture(QStringLiteral("video-element.html"), "https://www.example.com/watch/page.html");

    EXPECT_EQ(media.title, QStringLiteral("Harbour & Lights \u2013 evening"));
    // Asserted because the checks below index into items and sources, and at() on a list that is
    // too short would end the whole test program.
    ASSERT_EQ(allSourceURLs(media), (QList<QStringList> {
        { "https://www.example.com/media/harbour.webm", "https://www.example.com/media/harbour.mp4" },
        { "https://cdn.example.org/theme.mp3" } }));

    const ZRPageMedia::Item& video = media.items.at(0);
    EXPECT_EQ(video.sources.at(0).mimeType, QStringLiteral("video/webm"));
    EXPECT_EQ(video.sources.at(1).kind, Kind::Video);
    EXPECT_EQ(video.imageURL, QUrl("https://www.example.com/images/poster.jpg"));
    EXPECT_EQ(media.imageURL, video.imageURL);
    // Tracks come out with absolute addresses: /watch/subs/de.vtt lies beside the page
    // /watch/page.html. The last field is true for the English track alone.
    EXPECT_EQ(video.subtitles, (QList<ZRPageMedia::SubtitleTrack> {
        { QUrl("https://www.example.com/subs/en.vtt"), "subtitles", "en", "English", true },
        { QUrl("https://www.example.com/watch/subs/de.vtt"), "captions", "de", "Deutsch", false } }));

    EXPECT_EQ(media.items.at(1).sources.at(0).kind, Kind::Audio);
    EXPECT_TRUE(media.items.at(1).subtitles.isEmpty());
}

TEST(ExtractionPage, OpenGraphTagsDescribeOneItem)
{
    const ZRPageMedia media = extractFixture(QStringLiteral("open-graph.html"), "https://www.example.com/pass");

    EXPECT_EQ(media.title, QStringLiteral("Mountain Pass"));
    EXPECT_EQ(media.imageURL, QUrl("https://img.example.com/pass.jpg"));
    // Three sources in a single item: the tags of one page are taken as descriptions of the same
    // media, even where video, playlist and audio mix.
    ASSERT_EQ(media.items.size(), 1);
    const QList<ZRPageMedia::Source>& sources = media.items.at(0).sources;
    // The player page (text/html) is no media; the secure address replaces the plain one.
    EXPECT_EQ(sources, (QList<ZRPageMedia::Source> {
        { QUrl("https://media.example.com/pass-720.mp4"), Kind::Video, "video/mp4", 1280, 720, {} },
        { QUrl("https://media.example.com/pass.m3u8"), Kind::HLS, "application/x-mpegurl", 0, 0, {} },
        { QUrl("https://media.example.com/pass-commentary.m4a"), Kind::Audio, {}, 0, 0, {} } }));
}

TEST(ExtractionPage, JsonLdObjectsInGraphAndArrays)
{
    const ZRPageMedia media = extractFixture(QStringLiteral("json-ld.html"), "https://www.example.org/lectures/");

    EXPECT_EQ(media.title, QStringLiteral("Lectures"));
    ASSERT_EQ(allSourceURLs(media), (QList<QStringList> {
        { "https://www.example.org/video/one.mp4" },
        { "https://audio.example.net/interview.mp3" },
        { "https://cdn.example.net/trailer.m3u8" } }));

    const ZRPageMedia::Item& lecture = media.items.at(0);
    EXPECT_EQ(lecture.title, QStringLiteral("Lecture One"));
    // 3723.5 seconds are 1 hour, 2 minutes and 3.5 seconds (3600 + 120 + 3.5), so the fraction has
    // to survive parsing.
    EXPECT_EQ(lecture.duration, 3723.5);
    EXPECT_EQ(lecture.imageURL, QUrl("https://www.example.org/thumbs/one.jpg"));
    EXPECT_EQ(lecture.sources.at(0).width, 640);
    EXPECT_EQ(lecture.sources.at(0).height, 360);
    // The page as a whole has the duration and image of its first item, while its title stays
    // "Lectures" and does not become that item's "Lecture One".
    EXPECT_EQ(media.duration, 3723.5);
    EXPECT_EQ(media.imageURL, lecture.imageURL);

    EXPECT_EQ(media.items.at(1).title, QStringLiteral("Interview"));
    EXPECT_EQ(media.items.at(1).sources.at(0).kind, Kind::Audio);
    EXPECT_EQ(media.items.at(1).sources.at(0).mimeType, QStringLiteral("audio/mpeg"));
    EXPECT_EQ(media.items.at(1).duration, 45.0);
    EXPECT_EQ(media.items.at(2).sources.at(0).kind, Kind::HLS);
}

TEST(ExtractionPage, SourcesOfOneElementAreQualitiesOtherMediaAreItems)
{
    const ZRPageMedia media = extractFixture(QStringLiteral("two-qualities.html"), "https://site.example/v/");

    // The link to a known clip (with a fragment) adds no item of its own.
    ASSERT_EQ(allSourceURLs(media), (QList<QStringList> {
        { "https://site.example/v/clip-1080.mp4", "https://site.example/v/clip-480.mp4" },
        { "https://site.example/v/other.mp4" },
        { "https://site.example/v/downloads/extra.mov?token=1" } }));
    const ZRPageMedia::Item& clip = media.items.at(0);
    EXPECT_EQ(clip.sources.at(0).height, 1080);
    EXPECT_EQ(clip.sources.at(0).label, QStringLiteral("Full HD"));
    EXPECT_EQ(clip.sources.at(1).height, 480);
}

TEST(ExtractionPage, LazyAddressesAndRepeatedSourcesKeepTheRichestMention)
{
    const ZRPageMedia media = extractFixture(QStringLiteral("lazy-players.html"), "https://lazy.example/watch");

    ASSERT_EQ(allSourceURLs(media), (QList<QStringList> {
        { "https://lazy.example/media/first-720.mp4" },
        { "https://cdn.example.net/second.mp4" },
        { "https://lazy.example/media/third.mp4", "https://lazy.example/media/third-144.mp4" } }));
    EXPECT_EQ(media.items.at(0).imageURL, QUrl("https://lazy.example/img/first.jpg"));
    EXPECT_EQ(media.items.at(0).sources.at(0).height, 720);
    // The labelled entry wins over the automatic one for the same file.
    const ZRPageMedia::Source& third = media.items.at(2).sources.at(0);
    // Both values come from the labelled mention of third.mp4. Keeping the first mention by
    // position alone would not be enough.
    EXPECT_EQ(third.height, 240);
    EXPECT_EQ(third.label, QStringLiteral("240p"));
    EXPECT_EQ(third.mimeType, QStringLiteral("video/mp4"));
}

TEST(ExtractionPage, PageWithoutMediaGivesOnlyItsTitle)
{
    const ZRPageMedia media = extractFixture(QStringLiteral("no-media.html"), "https://www.example.com/");
    // Finding nothing is a normal result: the title is still filled in, and isProtected stays
    // false so that a caller can tell "no media" from "media that is locked".
    EXPECT_TRUE(media.isEmpty());
    EXPECT_EQ(media.title, QStringLiteral("Just text"));
    EXPECT_FALSE(media.isProtected);
}

TEST(ExtractionPage, RelativeLinksFollowTheFirstBase)
{
    const ZRPageMedia media = extractFixture(QStringLiteral("base-href.html"), "https://www.example.com/page");

    ASSERT_EQ(allSourceURLs(media), (QList<QStringList> {
        { "https://cdn.example.com/media/intro.mp4" },
        { "https://cdn.example.com/root/talk.m4a" },
        { "https://cdn.example.com/up/trip.webm" },
        { "https://other.example.com/x.mpd" } }));
    EXPECT_EQ(media.items.at(1).sources.at(0).kind, Kind::Audio);
    EXPECT_EQ(media.items.at(3).sources.at(0).kind, Kind::DASH);
}

TEST(ExtractionPage, OnlyWebLinksComeOut)
{
    const ZRPageMedia media = extractFixture(QStringLiteral("hostile.html"), "https://www.example.com/h/");
    // The whole list is compared, so a single further link of any kind fails the test.
    EXPECT_EQ(allSourceURLs(media), (QList<QStringList> { { "https://www.example.com/h/safe.mp4" } }));
}

TEST(ExtractionPage, ReadsNoFurtherThanTheSizeLimit)
{
    // The filler alone is as long as the limit, so the second video starts beyond it whatever
    // value maximumInputSize has. The first one lies within it and must still be found.
    QByteArray html = "<video src=\"https://a.example/first.mp4\"></video><p>";
    html += QByteArray(ZRPageTagScanner::maximumInputSize, 'x');
    html += "</p><video src=\"https://a.example/late.mp4\"></video>";

    const ZRPageMedia media = ZRPageExtractor::extract(html, QUrl("https://a.example/"));
    EXPECT_EQ(allSourceURLs(media), (QList<QStringList> { { "https://a.example/first.mp4" } }));
}

TEST(ExtractionPage, TagScannerToleratesLooseMarkup)
{
    const QList<ZRPageTagScanner::Tag> tags = ZRPageTagScanner::scan(
        "<P CLASS=a id='b' data-x=\"1 &gt; 0\" hidden src=one src=two/><script>if (a<b) x = '<video>';</script ><br/>");
    // The four are p, script, the closing script and br. The "<b" and "<video>" inside the script
    // are part of its text and must not count as tags.
    ASSERT_EQ(tags.size(), 4);
    EXPECT_EQ(tags.at(0).name, QStringLiteral("p"));
    // Names are lowercased, values may be quoted or bare, an attribute without a value maps to an
    // empty string, and of two src attributes the first wins, so "one" stays and "two" is dropped.
    EXPECT_EQ(tags.at(0).attributes, (QHash<QString, QString> {
        { "class", "a" }, { "id", "b" }, { "data-x", "1 > 0" }, { "hidden", "" }, { "src", "one" } }));
    EXPECT_EQ(tags.at(1).name, QStringLiteral("script"));
    EXPECT_EQ(tags.at(1).text, QStringLiteral("if (a<b) x = '<video>';"));
    EXPECT_TRUE(tags.at(2).isClosing);
    EXPECT_EQ(tags.at(3).name, QStringLiteral("br"));
}

TEST(ExtractionPage, DecodesCharacterReferences)
{
    // What can't be decoded stays as written: unknown names, bad digits, code point 0, the
    // surrogate D800 and a reference without its semicolon. Names are matched in either case, as
    // &GT; shows, and so is the hexadecimal marker: &#X41; is 65, the letter A.
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        { "a &amp; b", "a & b" },
        { "&lt;&GT;&quot;&apos;", "<>\"'" },
        { "&#8211;&#x2014;&#X41;", "\u2013\u2014A" },
        { "&unknown; & &#xZZ; &#0; &#xD800;", "&unknown; & &#xZZ; &#0; &#xD800;" },
        { "tail &amp", "tail &amp" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZRPageTagScanner::decodeEntities(QString::fromUtf8(c.text)), QString::fromUtf8(c.decoded)) << c.text;
}

