/*
 * Pins how a subtitle format is settled when the address may mislead. One table feeds sample
 * contents to detectSubtitlesFormat, which is given the bytes alone and answers nullopt when
 * nothing matches. The other test asks fromExtensionOrMimeType about extensions and reads
 * hasParser, whose false answer marks the cases where the content has to be looked at.
 */
#include "TrovikCore/media/ZRSubtitleFormat.h"

#include <gtest/gtest.h>

namespace {
using Kind = ZRSubtitleFormat::Kind;
} // namespace

TEST(SubtitleSniffing, TheContentTellsTheFormatWhateverTheAddressSaid)
{
    // Near misses stand beside the real formats. A cue time without the counter line before it
    // gives nullopt although its syntax is that of SRT, and XML with a table root is not TTML,
    // while a tt root counts with or without a prefix.
    const struct {
        const char* name;
        QByteArray content;
        std::optional<ZRSubtitleFormat> format;
    } cases[] = {
        { "WebVTT", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n", ZRSubtitleFormat { Kind::Other, QStringLiteral("vtt") } },
        { "WebVTT after a byte-order mark and blank lines", "\xEF\xBB\xBF\n\nWEBVTT - Title\n", ZRSubtitleFormat { Kind::Other, QStringLiteral("vtt") } },
        { "SRT", "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n", ZRSubtitleFormat { Kind::SRT, {} } },
        { "SRT with dots", "12\n0:01:02.5 --> 0:01:04.0\nHi\n", ZRSubtitleFormat { Kind::SRT, {} } },
        { "TTML", "<?xml version=\"1.0\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\"><body/></tt>", ZRSubtitleFormat { Kind::TTML, {} } },
        { "TTML with a prefix and a comment", "<!-- made by hand --><tt:tt xmlns:tt=\"http://www.w3.org/ns/ttml\">", ZRSubtitleFormat { Kind::TTML, {} } },
        { "ASS", "[Script Info]\nTitle: x\n", ZRSubtitleFormat { Kind::ASS, {} } },
        { "MicroDVD", "{0}{25}Hello\n", ZRSubtitleFormat { Kind::SUB, {} } },
        { "an HTML error page", "<!DOCTYPE html><html><title>Not found</title></html>", std::nullopt },
        { "an XML document that is not TTML", "<?xml version=\"1.0\"?><table/>", std::nullopt },
        { "a cue time without a counter", "00:00:01,000 --> 00:00:02,000\n", std::nullopt },
        { "nothing", "", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ZRSubtitleFormat::detectSubtitlesFormat(testCase.content), testCase.format);
    }
}

TEST(SubtitleSniffing, OnlyAnExtensionThatNamesNoKnownFormatCallsForSniffing)
{
    EXPECT_TRUE(ZRSubtitleFormat::fromExtensionOrMimeType(QStringLiteral("vtt")).hasParser());
    EXPECT_TRUE(ZRSubtitleFormat::fromExtensionOrMimeType(QStringLiteral("srt")).hasParser());
    EXPECT_TRUE(ZRSubtitleFormat::fromExtensionOrMimeType(QStringLiteral("ttml")).hasParser());
    // An address ending in php can serve content of many types and txt fits several subtitle
    // formats, so neither may settle on a parser.
    EXPECT_FALSE(ZRSubtitleFormat::fromExtensionOrMimeType(QStringLiteral("php")).hasParser());
    EXPECT_FALSE(ZRSubtitleFormat::fromExtensionOrMimeType(QStringLiteral("txt")).hasParser());
}
