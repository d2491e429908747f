/*
 * Holds tables of inputs and expected results for small helpers that keep no state between the
 * calls: digests, query parsing and time texts.
 */
#include "ZRCore/ZRDigest.h"
#include "ZRCore/ZRTime.h"
#include "ZRCore/ZRURLQuery.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(md5Digest, GivesLowerCaseHexOfTheUTF8Bytes)
{
    EXPECT_EQ(md5Digest(QByteArray()).toStdString(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Digest(QStringLiteral("The quick brown fox jumps over the lazy dog")).toStdString(), "9e107d9d372bb6826bd81d3542a419d6");
    // The text and byte forms must agree, which holds only if the text is hashed as UTF-8, where ü
    // is the bytes C3 BC.
    EXPECT_EQ(md5Digest(QStringLiteral("ü")), md5Digest(QByteArray("\xC3\xBC")));
}

TEST(urlQueryDictionary, DecodesPairs)
{
    using Dictionary = QMap<QString, QString>;
    // Pairs are split before they are decoded, so %26 inside the first url value does not start a
    // new pair. A pair is cut at its first equals sign (c gives x=y), the last of two equal keys
    // wins, a plus sign stays a plus sign, and a pair with an empty key is left out.
    const struct {
        const char* url;
        Dictionary expected;
    } cases[] = {
        { "trovik://x?action=open_in_uge&url=https%3A%2F%2Fexample.com%2Fv%3Fid%3D1%26t%3D2",
            { { "action", "open_in_uge" }, { "url", "https://example.com/v?id=1&t=2" } } },
        { "trovik://x?a=1&a=2", { { "a", "2" } } },
        { "trovik://x?flag&b=", { { "flag", "" }, { "b", "" } } },
        { "trovik://x?a=1+2&b=%2B&c=x=y", { { "a", "1+2" }, { "b", "+" }, { "c", "x=y" } } },
        { "trovik://x?%C3%BC=%E2%9C%93&&=skipped", { { QStringLiteral("ü"), QStringLiteral("✓") } } },
        { "trovik://x", {} },
        { "trovik://x?", {} },
    };
    for (const auto& row : cases)
        EXPECT_EQ(urlQueryDictionary(QUrl(QString::fromUtf8(row.url))), row.expected) << row.url;
}

TEST(ZRTime, FormatsClockTexts)
{
    // Fractions are cut, not rounded: 59.999 gives 0:59, and 123.456 with base 100 gives .45. The
    // base sets the number of digits, 1000 for three and 10 for one. skipHours only drops hours
    // that are zero, so 3723 still shows 1:02:03, and hours run on past a day. Values that are not
    // finite read as 0:00.
    const struct {
        double seconds;
        bool skipHours;
        bool milliseconds;
        int base;
        const char* expected;
    } cases[] = {
        { 3723, true, false, 100, "1:02:03" },
        { 123, true, false, 100, "2:03" },
        { 123, false, false, 100, "0:02:03" },
        { 0, true, false, 100, "0:00" },
        { 59.999, true, false, 100, "0:59" },
        { 90000, true, false, 100, "25:00:00" },
        { 123.456, true, true, 1000, "2:03.456" },
        { 123.456, true, true, 100, "2:03.45" },
        { 123.456, true, true, 10, "2:03.4" },
        { 3600.05, false, true, 100, "1:00:00.05" },
        { -65, true, false, 100, "-1:05" },
        { std::nan(""), true, false, 100, "0:00" },
        { std::numeric_limits<double>::infinity(), true, false, 100, "0:00" },
    };
    for (const auto& row : cases)
        EXPECT_EQ(ZRTime::timeString(row.seconds, row.skipHours, row.milliseconds, row.base).toStdString(), row.expected) << row.seconds;
}

TEST(ZRTime, NamesRemainingTimeInTheTwoLargestUnits)
{
    // 7230 seconds are 2 hours, 0 minutes and 30 seconds. The zero minutes are left out and the
    // seconds do not move up to take their place. Negative times count as zero.
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {
        { 7500, "2 hours, 5 minutes" },
        { 7230, "2 hours" },
        { 3600, "1 hour" },
        { 90, "1 minute, 30 seconds" },
        { 120, "2 minutes" },
        { 61, "1 minute, 1 second" },
        { 45.9, "45 seconds" },
        { 0, "0 seconds" },
        { -30, "0 seconds" },
    };
    for (const auto& row : cases)
        EXPECT_EQ(ZRTime::localizedTimeString(row.seconds).toStdString(), row.expected) << row.seconds;
}

TEST(ZRTime, ParsesIsoDurations)
{
    // Units add up, as in P1DT1S: 86400 + 1 = 86401. Lower case is accepted, but a P or PT with no
    // amount after it is no duration, and neither is text with anything left over at the end.
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        { "PT1H2M3S", 3723 }, { "PT90S", 90 }, { "PT0.5S", 0.5 }, { "P1DT1S", 86401 }, { "pt2m", 120 },
        { "", std::nullopt }, { "P", std::nullopt }, { "PT", std::nullopt }, { "01:02:03", std::nullopt },
        { "PT1H junk", std::nullopt },
        // Too many digits for a double: infinity is no duration.
        { "P99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
          "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
          "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999D",
            std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZRTime::parseISO8601Duration(QString::fromUtf8(c.text)), c.seconds) << c.text;
}
