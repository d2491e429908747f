/*
 * Tests holding off sleep and suspending through logind. A lock is a file descriptor returned by
 * the Inhibit call and is kept under a token until release() or destruction closes it. The fake
 * manager on a private bus records the calls and can tell when a lock it handed out has been
 * closed. Failures must come back as nullopt or false, and several tests also check that they were
 * logged.
 */
#include "Platform/LogindPowerManagement.h"

#include "Eventually.h"
#include "FakeBusServices.h"
#include "FakePowerManagement.h"
#include "PlatformMessageCapture.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <QThread>
#include <gtest/gtest.h>

using Platform::LogindPowerManagement;

namespace {
// Serves a fake login manager under logind's bus name and object path, on a bus of the test's own.
// If the bus cannot run, the skip in SetUp() also keeps the test body from running, so no test
// uses manager while it is null.
class LogindPowerManagementOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        manager = new FakeLogin1Manager;
        bus.serve(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"), manager);
    }

    PrivateBus bus;
    FakeLogin1Manager* manager = nullptr;
};
} // namespace

TEST(LogindPowerManagement, WithoutBusRefusesAndLogs)
{
    PlatformMessageCapture log;
    LogindPowerManagement power(PrivateBus::absent(QStringLiteral("power-absent-bus")));
    EXPECT_EQ(power.inhibit(QStringLiteral("ZRDownloadInProgress: clip")), std::nullopt);
    EXPECT_FALSE(power.suspend());
    power.release(1); // unknown tokens are ignored
    EXPECT_TRUE(log.contains(QStringLiteral("cannot hold off sleep")));
    EXPECT_TRUE(log.contains(QStringLiteral("cannot put the computer to sleep")));
}

TEST_F(LogindPowerManagementOnPrivateBus, HoldsTheLockUntilReleased)
{
    LogindPowerManagement power(bus.connect(QStringLiteral("power-client")));
    const auto first = power.inhibit(QStringLiteral("ZRDownloadInProgress: first"));
    const auto second = power.inhibit(QStringLiteral("ZRDownloadInProgress: second"));
    ASSERT_TRUE(first && second);
    // The tokens must differ, or releasing the first lock could release the second.
    EXPECT_NE(*first, *second);
    // Each request makes its own Inhibit call, for "idle" in "block" mode, with the caller's text
    // passed on unchanged as the reason.
    EXPECT_EQ(manager->inhibitions(), (QStringList { QStringLiteral("idle|Trovik|ZRDownloadInProgress: first|block"),
                                                     QStringLiteral("idle|Trovik|ZRDownloadInProgress: second|block") }));

    // A descriptor closed too early, for example together with the D-Bus reply that carried it,
    // would show up during this pause.
    QThread::msleep(100);
    EXPECT_FALSE(manager->isLockClosed(0)) << "the lock must stay open while held";
    power.release(*first);
    // The manager notices the closing from its own end of the lock, which can happen a moment
    // after release() returns.
    EXPECT_TRUE(eventually([&] { return manager->isLockClosed(0); }));
    EXPECT_FALSE(manager->isLockClosed(1)) << "releasing one lock must leave the other held";
    power.release(*second);
    EXPECT_TRUE(eventually([&] { return manager->isLockClosed(1); }));
}

TEST_F(LogindPowerManagementOnPrivateBus, DestroyingReleasesEveryLock)
{
    {
        // Nothing calls release() here: leaving the scope has to close the lock.
        LogindPowerManagement power(bus.connect(QStringLiteral("power-client")));
        ASSERT_TRUE(power.inhibit(QStringLiteral("a")));
    }
    EXPECT_TRUE(eventually([&] { return manager->isLockClosed(0); }));
}

TEST_F(LogindPowerManagementOnPrivateBus, SuspendsWithoutAskingForAuthentication)
{
    LogindPowerManagement power(bus.connect(QStringLiteral("power-client")));
    EXPECT_TRUE(power.suspend());
    // The recorded value is the interactive argument; false means that logind is not asked to
    // prompt for authentication.
    EXPECT_EQ(manager->suspendRequests(), QList<bool> { false });
}

TEST_F(LogindPowerManagementOnPrivateBus, RefusalIsLoggedAndReported)
{
    // Set before the client makes its calls, so both the inhibition and the suspend request are
    // turned down.
    manager->setRefusing(true);
    PlatformMessageCapture log;
    LogindPowerManagement power(bus.connect(QStringLiteral("power-client")));
    EXPECT_EQ(power.inhibit(QStringLiteral("ZRDownloadInProgress: clip")), std::nullopt);
    EXPECT_FALSE(power.suspend());
    // A refused request must not leave an entry behind that looks like a held lock.
    EXPECT_EQ(power.heldCount(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Inhibitor denied by policy")));
    EXPECT_TRUE(log.contains(QStringLiteral("Sleep denied by policy")));
}

TEST(LogindPowerManagement, NoServiceOnTheBusIsARefusal)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    // The connection itself works here, but nobody owns the logind name. This is a different
    // failure from the absent bus above, with the same result for the caller.
    LogindPowerManagement power(bus.connect(QStringLiteral("power-client")));
    EXPECT_EQ(power.inhibit(QStringLiteral("x")), std::nullopt);
    EXPECT_FALSE(power.suspend());
}

TEST(FakePowerManagement, RecordsHeldNamesAndSuspendRequests)
{
    FakePowerManagement* fake = FakePowerManagement::install();
    Platform::PowerManagement& power = Platform::PowerManagement::shared();
    const auto first = power.inhibit(QStringLiteral("one"));
    const auto second = power.inhibit(QStringLiteral("two"));
    ASSERT_TRUE(first && second);
    power.release(*first);
    EXPECT_EQ(fake->heldNames(), QStringList { QStringLiteral("two") });
    EXPECT_EQ(fake->releasedNames, QStringList { QStringLiteral("one") });
    EXPECT_TRUE(power.suspend());

    fake->refuses = true;
    EXPECT_EQ(power.inhibit(QStringLiteral("three")), std::nullopt);
    EXPECT_FALSE(power.suspend());
    // Refused requests are counted too: one accepted and one refused suspend make 2.
    EXPECT_EQ(fake->suspendCount, 2);
    Platform::PowerManagement::setShared(nullptr);
}
