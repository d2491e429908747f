/*
 * Checks that user agent texts lose the characters that could break a header line, and that an
 * agent's family is told from its text alone.
 */
#include "ZRCore/ZRUserAgent.h"

#include <gtest/gtest.h>

TEST(UserAgent, ControlCharactersAreStrippedSoNoHeaderCanBeSmuggledIn)
{
    // Characters are dropped and not replaced by a space, so the two halves of the first row join
    // into one value. Besides carriage return and line feed this takes tab, NUL, DEL, U+0085 and
    // the Unicode separators U+2028 and U+2029.
    const struct {
        QString text;
        QString cleaned;
    } cases[] = {
        { QStringLiteral("Agent/1.0\r\nX-Injected: yes"), QStringLiteral("Agent/1.0X-Injected: yes") },
        { QStringLiteral("Tab\there"), QStringLiteral("Tabhere") },
        { QStringLiteral("Nul\u0000and\u007fDel"), QStringLiteral("NulandDel") },
        { QStringLiteral("Line\u2028and\u2029paragraph\u0085"), QStringLiteral("Lineandparagraph") },
        // Everything printable stays, other scripts and symbols included.
        { QStringLiteral("Browser (Überall; 日本語) ✓"), QStringLiteral("Browser (Überall; 日本語) ✓") },
        { QString(), QString() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(ZRUserAgent::withoutControlCharacters(testCase.text), testCase.cleaned);
    }
}

TEST(UserAgent, SafariPresetsStandForTheDefaultsAndOthersAreCustom)
{
    using Family = ZRUserAgent::Family;
    const QList<ZRUserAgent::Preset>& presets = ZRUserAgent::presets();
    ASSERT_EQ(presets.size(), 20);
    EXPECT_STREQ(presets.first().title, "Chrome 56");
    EXPECT_STREQ(presets.last().title, "Safari 26 (iOS)");
    for (int row = 0; row < presets.size(); ++row) {
        SCOPED_TRACE(presets[row].title);
        // The order of the list matters here: rows 0 to 9 must be Other, 10 to 14 Desktop and 15
        // to 19 Mobile. Adding or moving a preset means changing these bounds and the count above.
        const Family expected = row >= 15 ? Family::Mobile : row >= 10 ? Family::Desktop : Family::Other;
        EXPECT_EQ(ZRUserAgent::family(presets[row].agent), expected);
        EXPECT_FALSE(presets[row].agent.isEmpty());
        for (int other = row + 1; other < presets.size(); ++other)
            EXPECT_NE(presets[row].agent, presets[other].agent) << presets[other].title;
    }
    EXPECT_EQ(ZRUserAgent::family(ZRUserAgent::defaultAgent().string), Family::Desktop);
    EXPECT_EQ(ZRUserAgent::family(ZRUserAgent::defaultMobile().string), Family::Mobile);
    EXPECT_EQ(ZRUserAgent::family(QStringLiteral("MyCrawler/2.0")), Family::Other);
}
