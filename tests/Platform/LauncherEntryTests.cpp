/*
 * Checks that progress and counts for the application's launcher icon go out as D-Bus signals, and
 * that a missing bus is reported without flooding the log. The bus test uses two connections to
 * one private daemon: a listener subscribed to the Update signal and the entry that emits it, so
 * an update crosses the daemon before it is compared. The last test covers the in-memory fake that
 * takes the place of the shared entry.
 */
#include "Platform/DBusLauncherEntry.h"

#include "Eventually.h"
#include "FakeBusServices.h"
#include "FakeLauncherEntry.h"
#include "PlatformMessageCapture.h"
#include "PrivateBus.h"

#include <cmath>
#include <gtest/gtest.h>

using Platform::DBusLauncherEntry;

TEST(DBusLauncherEntry, WithoutBusLogsOnceAndReportsFailure)
{
    PlatformMessageCapture log;
    DBusLauncherEntry entry(PrivateBus::absent(QStringLiteral("launcher-absent-bus")));
    EXPECT_FALSE(entry.setProgress(0.5, true));
    EXPECT_FALSE(entry.setProgress(0.6, true));
    EXPECT_FALSE(entry.setCount(2, true));
    // Three failed calls on the same entry leave one line, so repeated progress updates without a
    // bus do not fill the log.
    EXPECT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST(DBusLauncherEntry, BroadcastsProgressAndCountForTheApplication)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    LauncherEntryListener listener;
    // The empty service and path match any sender and any object path. The subscription must exist
    // before the first setProgress(), because D-Bus does not replay a signal to late listeners.
    bus.connect(QStringLiteral("launcher-listener"))
        .connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                 &listener, SLOT(Update(QString, QVariantMap)));
    DBusLauncherEntry entry(bus.connect(QStringLiteral("launcher-client")));

    const struct {
        double progress;
        // Input outside 0 to 1 is clamped: -1.0 is shown as 0.0 and 1.7 as 1.0. NaN, which no
        // comparison would clamp, becomes 0.0.
        double shown;
    } progressCases[] = { { 0.25, 0.25 }, { -1.0, 0.0 }, { 1.7, 1.0 }, { std::nan(""), 0.0 } };
    for (const auto& test : progressCases)
        EXPECT_TRUE(entry.setProgress(test.progress, true));
    EXPECT_TRUE(entry.setCount(3, true));
    EXPECT_TRUE(entry.setCount(0, false));

    // Four progress cases and two count calls make 6 updates. They arrive asynchronously, so the
    // test waits for them all before indexing.
    const int expected = int(std::size(progressCases)) + 2;
    ASSERT_TRUE(eventually([&] { return listener.updates.size() == expected; })) << listener.updates.size();
    for (int i = 0; i < int(std::size(progressCases)); ++i) {
        const auto& update = listener.updates.at(i);
        EXPECT_EQ(update.applicationUri, QStringLiteral("application://trovik.desktop"));
        EXPECT_DOUBLE_EQ(update.properties.value(QStringLiteral("progress")).toDouble(), progressCases[i].shown) << i;
        EXPECT_TRUE(update.properties.value(QStringLiteral("progress-visible")).toBool());
        EXPECT_FALSE(update.properties.contains(QStringLiteral("count")));
    }
    // Index 6 - 2 = 4 is the setCount(3, true) update; the last one, index 5, is setCount(0,
    // false).
    const QVariantMap shownCount = listener.updates.at(expected - 2).properties;
    // The type is checked apart from the value, since toLongLong() would also convert a 32-bit
    // integer and hide the difference.
    EXPECT_EQ(shownCount.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(shownCount.value(QStringLiteral("count")).toLongLong(), 3);
    EXPECT_TRUE(shownCount.value(QStringLiteral("count-visible")).toBool());
    EXPECT_FALSE(listener.updates.last().properties.value(QStringLiteral("count-visible")).toBool());
}

TEST(FakeLauncherEntry, KeepsWhatIsShown)
{
    FakeLauncherEntry* fake = FakeLauncherEntry::install();
    Platform::LauncherEntry::shared().setProgress(0.5, true);
    Platform::LauncherEntry::shared().setProgress(0.0, false);
    Platform::LauncherEntry::shared().setCount(4, true);
    EXPECT_EQ(fake->progress, std::nullopt);
    // Hiding the progress is recorded as nullopt, not as the 0.0 that was passed along with it.
    EXPECT_EQ(fake->progressChanges, (QList<std::optional<double>> { 0.5, std::nullopt }));
    EXPECT_EQ(fake->count, 4);
    Platform::LauncherEntry::setShared(nullptr);
}
