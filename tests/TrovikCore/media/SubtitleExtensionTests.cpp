/*
 * Checks which extension a subtitle track is saved under, for each listed format, both when its
 * format is kept and when it is converted.
 */
#include "TrovikCore/media/ZRSubtitleFormat.h"

#include <gtest/gtest.h>

namespace {
using Kind = ZRSubtitleFormat::Kind;
} // namespace

TEST(SubtitleExtension, OneTableNamesEverySavedTrack)
{
    const struct {
        ZRSubtitleFormat format;
        const char* kept;
    } cases[] = {
        { { Kind::DFXP, {} }, "ttml" },
        { { Kind::SRT, {} }, "srt" },
        { { Kind::TT, {} }, "tt" },
        { { Kind::TTML, {} }, "ttml" },
        { { Kind::ASS, {} }, "ass" },
        { { Kind::XML, {} }, "xml" },
        { { Kind::SUB, {} }, "sub" },
        // Formats the table does not name are converted.
        { { Kind::Other, QStringLiteral("vtt") }, "srt" },
        { { Kind::Other, QStringLiteral("json3") }, "srt" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.format.stringValue().toStdString());
        // True asks to keep the track's own format, which for DFXP means ttml; false asks for
        // conversion, so srt comes out whatever the format was.
        EXPECT_EQ(testCase.format.savedFileExtension(true), QLatin1String(testCase.kept));
        EXPECT_EQ(testCase.format.savedFileExtension(false), QLatin1String("srt"));
    }
}
