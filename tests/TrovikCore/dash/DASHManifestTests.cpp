/*
 * Checks how a DASH manifest becomes lists of segment addresses and byte ranges, and how a sidx
 * box yields the same kind of ranges. Most tests parse a small inline MPD and compare the
 * resulting periods and representations with values worked out by hand; one goes on to let the
 * downloader choose representations from them. Nothing is fetched: the URL given to the parser
 * only serves as the base for relative addresses. Ranges are compared as length and offset,
 * whereas the manifest writes first and last byte.
 */
#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/dash/ZRDASHManifest.h"
#include "TrovikCore/dash/ZRDASHSegmentIndex.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using Type = ZRDASHManifest::ContentType;

// Collects the resolved addresses in segment order, so that one comparison covers count, order and
// address.
QStringList links(const ZRDASHManifest::Representation& representation)
{
    QStringList result;
    for (const ZRHLSPlaylist::Segment& segment : representation.segments)
        result.append(segment.uri.toString());
    return result;
}

} // namespace

TEST(DASHManifest, TemplatesFillInIdentifiersWithTheirWidths)
{
    // The arguments after the template are identifier, bandwidth, number and time. The width in
    // %05d pads 7 to 00007, while identifiers without a width are written as they are.
    EXPECT_EQ(ZRDASHManifest::expandTemplate("$RepresentationID$/n$Number%05d$-t$Time$-b$Bandwidth$.m4s", "v1", 800000, 7, 90000),
        QStringLiteral("v1/n00007-t90000-b800000.m4s"));
    // A doubled dollar is an escape for one dollar sign and has to be consumed as a pair.
    // Otherwise the second dollar would open an identifier reaching to the next one, and $Number$
    // would no longer be recognised.
    EXPECT_EQ(ZRDASHManifest::expandTemplate("cost$$-$Number$", "a", 0, 12, 0), QStringLiteral("cost$-12"));
}

TEST(DASHManifest, BaseURLsAtEveryLevelTemplatesListsAndPeriods)
{
    const QByteArray mpd = R"(<MPD mediaPresentationDuration="PT4S">
  <BaseURL>https://cdn.example.com/show/</BaseURL>
  <Period id="one" duration="PT2S">
    <BaseURL>p1/</BaseURL>
    <SegmentTemplate timescale="1000" duration="500" startNumber="1" media="$RepresentationID$/$Number%03d$.m4s" initialization="$RepresentationID$/init.mp4"/>
    <AdaptationSet mimeType="video/mp4" codecs="avc1.64001f">
      <BaseURL>video/</BaseURL>
      <Representation id="720" bandwidth="2000000" width="1280" height="720"/>
    </AdaptationSet>
    <AdaptationSet contentType="audio" lang="en">
      <Representation id="aac" bandwidth="128000" codecs="mp4a.40.2">
        <SegmentTemplate timescale="48000" media="a/$Time$.m4s" initialization="a/init.mp4">
          <SegmentTimeline><S t="0" d="48000" r="1"/></SegmentTimeline>
        </SegmentTemplate>
      </Representation>
    </AdaptationSet>
  </Period>
  <Period id="two">
    <AdaptationSet mimeType="video/mp4" codecs="avc1.64001f,mp4a.40.2">
      <Representation id="both" bandwidth="900000" height="360">
        <BaseURL>https://other.example.net/both.mp4</BaseURL>
        <SegmentList timescale="10" duration="10">
          <Initialization range="0-99"/>
          <SegmentURL mediaRange="100-199"/><SegmentURL mediaRange="200-299"/>
        </SegmentList>
      </Representation>
    </AdaptationSet>
    <AdaptationSet mimeType="text/vtt" lang="de"><Representation id="subs" bandwidth="1"><BaseURL>subs/de.vtt</BaseURL></Representation></AdaptationSet>
  </Period>
</MPD>)";
    const std::optional<ZRDASHManifest> manifest = ZRDASHManifest::parse(mpd, QUrl("https://cdn.example.com/show/manifest.mpd"));
    ASSERT_TRUE(manifest.has_value());
    ASSERT_EQ(manifest->periods.size(), 2);
    // The second period states neither start nor duration. It starts where the first ends, 0 + 2 =
    // 2 s, and lasts for the rest of the presentation, 4 - 2 = 2 s.
    EXPECT_EQ(manifest->periods[1].start, 2.0);
    EXPECT_EQ(manifest->periods[1].duration, 2.0);

    const ZRDASHManifest::Representation& video = manifest->periods[0].representations[0];
    EXPECT_EQ(video.type, Type::Video);
    // The template is inherited from the period: 500 / 1000 gives half-second segments, so 2 s
    // hold four, numbered from 1 with three digits. The address is built from the outside in:
    // show/, then p1/, then video/, then the expanded template.
    EXPECT_EQ(links(video), (QStringList { "https://cdn.example.com/show/p1/video/720/001.m4s", "https://cdn.example.com/show/p1/video/720/002.m4s",
                                "https://cdn.example.com/show/p1/video/720/003.m4s", "https://cdn.example.com/show/p1/video/720/004.m4s" }));
    ASSERT_TRUE(video.segments[0].map.has_value());
    EXPECT_EQ(video.segments[0].map->uri, QUrl("https://cdn.example.com/show/p1/video/720/init.mp4"));

    const ZRDASHManifest::Representation& audio = manifest->periods[0].representations[1];
    EXPECT_EQ(audio.type, Type::Audio);
    EXPECT_EQ(audio.language, QStringLiteral("en"));
    // The representation's own template takes the place of the period's. r="1" means one repeat
    // after the first segment, so there are two, starting at 0 and 48000 ticks; at 48000 ticks a
    // second each lasts 1 s.
    EXPECT_EQ(links(audio), (QStringList { "https://cdn.example.com/show/p1/a/0.m4s", "https://cdn.example.com/show/p1/a/48000.m4s" }));
    EXPECT_EQ(audio.segments[1].duration, 1.0);

    const ZRDASHManifest::Representation& both = manifest->periods[1].representations[0];
    EXPECT_EQ(both.type, Type::Muxed);
    ASSERT_EQ(both.segments.size(), 2);
    // Manifest ranges include both ends: 200-299 is 299 - 200 + 1 = 100 bytes at offset 200. The
    // segments name no address of their own and so are cut from the representation's BaseURL.
    EXPECT_EQ(both.segments[1].byteRange, (ZRHLSPlaylist::ByteRange { 100, 200 }));
    EXPECT_EQ(both.segments[0].map->byteRange, (ZRHLSPlaylist::ByteRange { 100, 0 }));
    EXPECT_EQ(manifest->periods[1].representations[1].type, Type::Text);

    // The best picture and the audio beside it; a muxed representation stands alone.
    const QList<ZRDASHManifest::Representation> first = ZRDASHDownloader::chooseRepresentations(manifest->periods[0], "720");
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[1].id, QStringLiteral("aac"));
    // The only picture in this period is 360 high, so it is taken although 720 was asked for. Its
    // codecs already include sound, and the text track is not part of the choice.
    const QList<ZRDASHManifest::Representation> second = ZRDASHDownloader::chooseRepresentations(manifest->periods[1], "720");
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].id, QStringLiteral("both"));
}

TEST(DASHManifest, HugeRepeatsAreRefusedAndSegmentBaseWaitsForItsIndex)
{
    // A repeat of r stands for r + 1 segments, so r="2" gives three and the following S makes
    // four. A repeat of -1 fills the period: 10 s of 1 s segments is ten. The huge counts have to
    // be recognised before a list is built, since a billion entries would exhaust memory and
    // adding one to the largest 64-bit value overflows.
    const struct {
        const char* timeline;
        bool refused;
        qsizetype segments;
    } cases[] = {
        { R"(<S t="0" d="1000" r="1000000000"/>)", true, 0 },
        { R"(<S t="0" d="1000" r="9223372036854775807"/>)", true, 0 },
        { R"(<S t="0" d="1000" r="-1"/>)", false, 10 },   // up to the period's end (10 s)
        { R"(<S t="0" d="1000" r="2"/><S d="2000"/>)", false, 4 },
    };
    for (const auto& c : cases) {
        const QByteArray mpd = QByteArray(R"(<MPD mediaPresentationDuration="PT10S"><Period><AdaptationSet mimeType="video/mp4">
            <Representation id="v" bandwidth="1"><SegmentTemplate timescale="1000" media="s$Time$.m4s"><SegmentTimeline>)")
            + c.timeline + "</SegmentTimeline></SegmentTemplate></Representation></AdaptationSet></Period></MPD>";
        const std::optional<ZRDASHManifest> manifest = ZRDASHManifest::parse(mpd, QUrl("https://example.com/m.mpd"));
        ASSERT_TRUE(manifest.has_value()) << c.timeline;
        EXPECT_EQ(manifest->hasTooManySegments, c.refused) << c.timeline;
        // A refused manifest still parses and only carries the flag, so the zero in those rows is
        // not compared with anything.
        if (!c.refused) {
            EXPECT_EQ(manifest->periods[0].representations[0].segments.size(), c.segments) << c.timeline;
        }
    }

    const std::optional<ZRDASHManifest> based = ZRDASHManifest::parse(R"(<MPD><Period><AdaptationSet mimeType="audio/mp4">
        <Representation id="a" bandwidth="1"><BaseURL>a.mp4</BaseURL><SegmentBase indexRange="700-751"><Initialization range="0-699"/></SegmentBase>
        </Representation></AdaptationSet></Period></MPD>)", QUrl("https://example.com/m.mpd"));
    ASSERT_TRUE(based.has_value());
    const ZRDASHManifest::Representation& audio = based->periods[0].representations[0];
    // The segments are described by the index inside the media file, so the manifest alone yields
    // none, only where to find it: 700-751 is 52 bytes at 700, and the initialization 0-699 is the
    // 700 bytes before it.
    EXPECT_TRUE(audio.segments.isEmpty());
    EXPECT_EQ(audio.indexRange, (ZRHLSPlaylist::ByteRange { 52, 700 }));
    EXPECT_EQ(audio.initialization->byteRange, (ZRHLSPlaylist::ByteRange { 700, 0 }));
    EXPECT_EQ(audio.baseURL, QUrl("https://example.com/a.mp4"));
}

TEST(DASHManifest, PeriodsWhoseTimesContradictEachOtherHaveNoLength)
{
    // Found by fuzzing: a last period starting after the whole presentation ends came out -2 s long.
    const struct {
        const char* mpd;
        std::optional<double> first;
        std::optional<double> second;
    } cases[] = {
        { R"(<MPD mediaPresentationDuration="PT4S"><Period duration="PT6S"/><Period/></MPD>)", 6.0, std::nullopt },
        { R"(<MPD><Period start="PT5S"/><Period start="PT2S" duration="PT1S"/></MPD>)", std::nullopt, 1.0 },
        { R"(<MPD mediaPresentationDuration="PT9S"><Period start="PT0S"/><Period start="PT3S"/></MPD>)", 3.0, 6.0 },
    };
    // In the first case the second period would run from 6 s to 4 s and gets no length. In the
    // second, the next start lies 3 s before the first, so only the stated 1 s remains. The third
    // is consistent: 3 - 0 = 3 s and 9 - 3 = 6 s.
    for (const auto& c : cases) {
        const std::optional<ZRDASHManifest> manifest = ZRDASHManifest::parse(c.mpd);
        ASSERT_TRUE(manifest.has_value()) << c.mpd;
        ASSERT_EQ(manifest->periods.size(), 2) << c.mpd;
        EXPECT_EQ(manifest->periods[0].duration, c.first) << c.mpd;
        EXPECT_EQ(manifest->periods[1].duration, c.second) << c.mpd;
    }
}

TEST(DASHManifest, SegmentIndexGivesRangesAfterTheBox)
{
    // A version 0 sidx: timescale 1000, first offset 10, two references.
    QByteArray box(12 + 4 + 4 + 8 + 4 + 2 * 12, '\0');
    // The box is 12 + 4 + 4 + 8 + 4 + 24 = 56 bytes long. The references begin at byte 32 and take
    // 12 bytes each, so the second one's size goes to 44 and its duration to 48.
    qToBigEndian<quint32>(quint32(box.size()), box.data());
    box.replace(4, 4, "sidx");
    qToBigEndian<quint32>(1000, box.data() + 16);
    qToBigEndian<quint32>(10, box.data() + 24);
    qToBigEndian<quint16>(2, box.data() + 30);
    qToBigEndian<quint32>(500, box.data() + 32);
    qToBigEndian<quint32>(2000, box.data() + 36);
    qToBigEndian<quint32>(300, box.data() + 44);
    qToBigEndian<quint32>(1500, box.data() + 48);
    const std::optional<QList<ZRDASHSegmentIndex::Entry>> entries = ZRDASHSegmentIndex::parse(box, 1000);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2);
    // Offsets count from the end of the box, and the second argument of parse says where the box
    // starts in the file: 1000 + 56 + 10 = 1066. The second range follows directly after the first
    // one's 500 bytes, at 1566.
    const qint64 first = 1000 + box.size() + 10;
    EXPECT_EQ(entries->at(0).range, (ZRHLSPlaylist::ByteRange { 500, first }));
    EXPECT_EQ(entries->at(1).range, (ZRHLSPlaylist::ByteRange { 300, first + 500 }));
    EXPECT_EQ(entries->at(1).duration, 1.5);

    // A nested index and a cut box are not read as segments.
    QByteArray nested = box;
    // The top bit of a reference's size word marks a reference to another index instead of media;
    // the size of 500 below it is unchanged. Parsing gives no value at all then, not a shorter
    // list.
    qToBigEndian<quint32>(0x80000000u | 500, nested.data() + 32);
    EXPECT_FALSE(ZRDASHSegmentIndex::parse(nested, 0).has_value());
    // Thirty bytes end just before the reference count.
    EXPECT_FALSE(ZRDASHSegmentIndex::parse(box.left(30), 0).has_value());
}
