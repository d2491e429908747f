#include "PlomtideUI/PTCrashCounter.h"
#include "ZRCore/ZRPreferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
class PTCrashCounterTest : public ::testing::Test {
protected:
    QString markerPath() const { return folder.filePath(QStringLiteral("running")); }
    QTemporaryDir folder;
    ZRPreferences store { folder.filePath(QStringLiteral("settings.conf")) };
};
} // namespace

TEST_F(PTCrashCounterTest, CountsCrashedLaunchesInARowAndResetsAfterACleanOne)
{
    // Each step is one run: launch, then either a clean exit or a crash (no exit recorded).
    const struct {
        bool exitsCleanly;
        bool expectedLastLaunchDidCrash;
        int expectedCrashes;
    } runs[] = {
        { false, false, 0 }, // first launch ever
        { false, true, 1 },
        { false, true, 2 },
        { true, true, 3 },   // counted at launch; this run then ends cleanly
        { false, false, 0 },
        { true, true, 1 },
        { true, false, 0 },
    };
    int step = 0;
    for (const auto& run : runs) {
        PTCrashCounter counter(markerPath(), store);
        ASSERT_TRUE(counter.recordLaunch());
        EXPECT_EQ(counter.lastLaunchDidCrash(), run.expectedLastLaunchDidCrash) << "run " << step;
        EXPECT_EQ(counter.numberOfConsecutiveCrashes(), run.expectedCrashes) << "run " << step;
        EXPECT_TRUE(QFile::exists(markerPath()));
        if (run.exitsCleanly) {
            counter.recordCleanExit();
            EXPECT_FALSE(QFile::exists(markerPath()));
        }
        ++step;
    }
}

TEST_F(PTCrashCounterTest, CountersSurviveInTheSettingsFile)
{
    PTCrashCounter(markerPath(), store).recordLaunch();
    PTCrashCounter(markerPath(), store).recordLaunch();
    ZRPreferences reopened(store.fileName());
    EXPECT_TRUE(reopened.boolean(QStringLiteral("lastLaunchDidCrash"), false));
    EXPECT_EQ(reopened.integer(QStringLiteral("numberOfConsecutiveCrashes"), 0), 1);
}

TEST_F(PTCrashCounterTest, RecordsOnlyOncePerRun)
{
    PTCrashCounter(markerPath(), store).recordLaunch(); // a run that crashed
    PTCrashCounter counter(markerPath(), store);
    counter.recordLaunch();
    counter.recordLaunch(); // its own marker is not a crash
    EXPECT_EQ(counter.numberOfConsecutiveCrashes(), 1);
}

TEST_F(PTCrashCounterTest, AnotherRunningInstanceIsNoCrash)
{
    QFile marker(markerPath());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(QByteArray::number(getppid())); // a process that is certainly alive
    marker.close();

    PTCrashCounter counter(markerPath(), store);
    EXPECT_FALSE(counter.recordLaunch());
    EXPECT_FALSE(counter.lastLaunchDidCrash());
    EXPECT_EQ(counter.numberOfConsecutiveCrashes(), 0);
    counter.recordCleanExit(); // must leave the other instance's marker alone
    EXPECT_TRUE(QFile::exists(markerPath()));
}
