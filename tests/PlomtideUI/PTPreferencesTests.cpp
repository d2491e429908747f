/*
 * Checks that the date of the last report is stored and read back unchanged, that unreadable text
 * counts as no date, and that storing no date removes the key.
 */
#include "PlomtideUI/PTPreferences.h"

#include <gtest/gtest.h>

TEST(PTPreferences, LastReportSentDateRoundTripsAndIgnoresGarbage)
{
    EXPECT_FALSE(PTPreferences::lastReportSentDate().has_value());

    // The odd milliseconds make the comparison fail if storing rounds to seconds.
    const QDateTime sent = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535), Qt::UTC);
    PTPreferences::setLastReportSentDate(sent);
    EXPECT_EQ(PTPreferences::lastReportSentDate(), std::optional(sent));

    ZRPreferences::shared().setString(QStringLiteral("lastReportSentDate"), QStringLiteral("yesterday"));
    EXPECT_FALSE(PTPreferences::lastReportSentDate().has_value());

    PTPreferences::setLastReportSentDate(std::nullopt);
    EXPECT_FALSE(ZRPreferences::shared().contains(QStringLiteral("lastReportSentDate")));
}
