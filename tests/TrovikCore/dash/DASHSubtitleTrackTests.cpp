/*
 * Checks that subtitle segments, plain or wrapped in fragmented MP4, end up as one WebVTT text on
 * the presentation's clock, and that TTML times are read correctly. The fixtures build the
 * segments byte by byte, the track joins them, and the joined text is parsed again so that cues
 * are compared instead of formatting. Damaged input must give an empty result, which is why an
 * intact segment is joined as well.
 */
#include "TextSegmentFixtures.h"
#include "TrovikCore/dash/ZRDASHSubtitleTrack.h"
#include "TrovikCore/media/ZRTTMLCues.h"
#include "TrovikCore/media/ZRWebVTTCues.h"

#include <gtest/gtest.h>

using namespace TextSegmentFixtures;
using Segment = ZRDASHSubtitleTrack::Segment;

namespace {

// Flattens the cues into one line such as "0.500-1.500 One|2.200-2.900 Two". Three fixed decimals
// keep the comparison free of floating-point noise, and a text without cues gives an empty string.
QString cuesOf(const QByteArray& webVTT)
{
    QStringList lines;
    for (const ZRSubtitleCue& cue : ZRWebVTTCues::parse(webVTT).cues)
        lines.append(QStringLiteral("%1-%2 %3").arg(cue.start, 0, 'f', 3).arg(cue.end, 0, 'f', 3).arg(cue.text));
    return lines.join(u'|');
}

} // namespace

TEST(DASHSubtitleTrack, SegmentsOfEveryKindAreJoinedOnThePresentationsClock)
{
    // The WebVTT tracks count in milliseconds. The TTML tracks count ten million ticks a second,
    // so a sample of 20000000 lasts 2 s and 5000000t means 0.5 s.
    const QByteArray vttInit = initialization(1000);
    const QByteArray ttmlInit = initialization(10000000);
    const struct {
        const char* name;
        // The two numbers ending a segment are the start of its period and its own start, in
        // seconds: 0, 2 for a segment two seconds into the first period and 4, 4 for the first one
        // of a period at 4 s.
        QList<Segment> segments;
        const char* expected;
    } cases[] = {
        { "plain WebVTT on the period's clock",
            { { {}, "WEBVTT\n\n00:00.500 --> 00:01.500\nOne\n", 0, 0 }, { {}, "WEBVTT\n\n00:02.200 --> 00:02.900\nTwo\n", 0, 2 } },
            "0.500-1.500 One|2.200-2.900 Two" },
        { "plain WebVTT counting from each segment",
            { { {}, "WEBVTT\n\n00:00.500 --> 00:01.500\nOne\n", 0, 0 }, { {}, "WEBVTT\n\n00:00.200 --> 00:00.900\nTwo\n", 0, 2 } },
            "0.500-1.500 One|2.200-2.900 Two" },
        // The media clock starts at 10 s; a cue cut across samples and segments is one cue again.
        { "fragmented WebVTT",
            { { vttInit, segment(10000, { { 500, noCue() }, { 1000, cue("Hello", "line:90%") }, { 500, cue("Hello", "line:90%") } }), 0, 0 },
                { vttInit, segment(12000, { { 700, cue("Hello", "line:90%") }, { 300, cue("Bye") } }), 0, 2 } },
            "0.500-2.700 Hello|2.700-3.000 Bye" },
        { "fragmented TTML on the track's clock",
            { { ttmlInit, segment(0, { { 20000000, ttml("<p begin=\"5000000t\" end=\"15000000t\">First <span>line</span><br/>next</p>") } }), 0, 0 },
                { ttmlInit, segment(20000000, { { 20000000, ttml("<p begin=\"00:00:02.500\" end=\"00:00:03.000\">Second</p>") } }), 0, 2 } },
            "0.500-1.500 First line\nnext|2.500-3.000 Second" },
        { "fragmented TTML counting from each sample",
            { { ttmlInit, segment(0, { { 20000000, ttml("<p begin=\"0.5s\" dur=\"1s\">First</p>") } }), 0, 0 },
                { ttmlInit, segment(20000000, { { 20000000, ttml("<p begin=\"500ms\" end=\"1s\">Second</p>") } }), 0, 2 } },
            "0.500-1.500 First|2.500-3.000 Second" },
        // A second period starting at 4 s whose media clock starts again.
        { "two periods",
            { { vttInit, segment(0, { { 1000, cue("First") } }), 0, 0 }, { vttInit, segment(90000, { { 1000, cue("Later") } }), 4, 4 } },
            "0.000-1.000 First|4.000-5.000 Later" },
    };
    // In the fragmented WebVTT case tick 10000 becomes 0 s. Hello begins after 500 empty ticks,
    // runs to 2.0 s, and goes on for 700 ticks in the segment at 12000, so the three pieces become
    // one cue from 0.5 to 2.7 s.
    for (const auto& c : cases)
        EXPECT_EQ(cuesOf(ZRDASHSubtitleTrack::join(c.segments)).toStdString(), c.expected) << c.name;
}

TEST(DASHSubtitleTrack, DamagedSegmentsGiveNoCuesAndNoCrash)
{
    const QByteArray good = segment(0, { { 1000, cue("Kept") } });
    QByteArray hugeCount = good;
    // The sample count claims far more entries than the box holds.
    const qsizetype trun = hugeCount.indexOf("trun");
    // The sample count sits eight bytes after the start of the box name, behind the name and the
    // version and flags. Believing it would mean reading about two billion entries.
    hugeCount.replace(trun + 8, 4, be32(0x7fffffff));
    QByteArray pastTheEnd = good;
    pastTheEnd.replace(pastTheEnd.indexOf("trun") + 20, 4, be32(0x10000));
    const QList<QByteArray> damaged { good.left(good.size() - 3), hugeCount, pastTheEnd, good.left(20), QByteArray(64, '\xff'),
        box("moof", box("traf", box("trun", be32(1)))) };
    for (const QByteArray& data : damaged)
        EXPECT_EQ(cuesOf(ZRDASHSubtitleTrack::join({ { initialization(1000), data, 0, 0 } })), QString()) << data.toHex().left(80).toStdString();
    // Without an initialization section ticks cannot be turned into seconds, so even an intact
    // segment gives nothing. The next line is the counterpart: the same bytes with a time scale do
    // give their cue.
    EXPECT_EQ(cuesOf(ZRDASHSubtitleTrack::join({ { QByteArray(), good, 0, 0 } })), QString()) << "no time scale";
    EXPECT_EQ(cuesOf(ZRDASHSubtitleTrack::join({ { initialization(1000), good, 0, 0 } })), QStringLiteral("0.000-1.000 Kept"));
}

TEST(TTMLCues, TimeExpressionsAndNestedTimesAreRead)
{
    const struct {
        const char* expression;
        double seconds;
    } times[] = {
        { "00:00:01.250", 1.25 }, { "01:02:03", 3723 }, { "00:00:01:15", 1.5 }, { "2.5s", 2.5 }, { "1500ms", 1.5 },
        { "0.5m", 30 }, { "1h", 3600 }, { "45f", 1.5 }, { "20000t", 2 }, { "soon", -1 }, { "", -1 },
    };
    // With 30 frames and 10000 ticks a second, 00:00:01:15 is 1 + 15/30 = 1.5 s, 45f is 1.5 s and
    // 20000t is 2 s. An expression that cannot be read gives -1, a value no real time has.
    for (const auto& t : times)
        EXPECT_DOUBLE_EQ(ZRTTMLCues::secondsOf(QString::fromLatin1(t.expression), 30, 10000), t.seconds) << t.expression;

    // Times are relative to the enclosing element. The div runs from 10 + 1 = 11 s to 10 + 5 = 15
    // s, so the first paragraph starts at 11 + 1 = 12 s. The second would end at 20 s and is cut
    // to 15, the one without an end also gets 15, and the backwards one is dropped, leaving three.
    const std::optional<QList<ZRSubtitleCue>> cues = ZRTTMLCues::parse(
        "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body begin=\"10s\"><div begin=\"1s\" end=\"5s\">"
        "<p begin=\"1s\" end=\"2s\">  Two\n   words </p><p begin=\"3s\" end=\"9s\">Cut at the div</p><p begin=\"1s\">No end</p>"
        "<p begin=\"2s\" end=\"1s\">Backwards</p></div></body></tt>");
    ASSERT_TRUE(cues.has_value());
    ASSERT_EQ(cues->size(), 3);
    EXPECT_EQ(cues->at(0), (ZRSubtitleCue { 12, 13, {}, "Two words" }));
    EXPECT_EQ(cues->at(1), (ZRSubtitleCue { 14, 15, {}, "Cut at the div" }));
    EXPECT_EQ(cues->at(2), (ZRSubtitleCue { 12, 15, {}, "No end" }));
    EXPECT_FALSE(ZRTTMLCues::parse("<html><p begin=\"1s\" end=\"2s\">x</p></html>").has_value());
}
