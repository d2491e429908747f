/*
 * Checks the delegate's reply to a quit request, its weak hold on the window, the marker file of a
 * running app and the alert after an update check. Constructing the delegate is enough to create
 * the marker, and leaving the event loop removes it. Alerts go to a scripted presenter, so no test
 * waits for a user.
 */
#include "PlomtideUI/PTAppDelegate.h"
#include "PlomtideUI/PTCrashCounter.h"
#include "Updating/HVUpdateProvider.h"

#include "ScriptedAlertPresenter.h"

#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(PTAppDelegate, BaseAgreesToQuitAndHoldsTheWindowWeakly)
{
    PTAppDelegate delegate;
    EXPECT_EQ(delegate.applicationShouldTerminate(), PTAppDelegate::TerminateReply::Now);
    auto* window = new QWidget;
    delegate.window = window;
    // The pointer must turn null here instead of dangling.
    delete window;
    EXPECT_TRUE(delegate.window.isNull());
}

TEST(PTAppDelegate, ALaunchIsRecordedUntilACleanQuit)
{
    PTAppDelegate delegate;
    EXPECT_TRUE(QFile::exists(PTCrashCounter::defaultMarkerPath()));
    // A quit() before exec() has no effect, so it is queued to run once the loop has started.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec(); // quitting through the event loop is the clean way out
    EXPECT_FALSE(QFile::exists(PTCrashCounter::defaultMarkerPath()));
}

TEST(PTAppDelegate, ShowsTheResultOfAnUpdateCheckTheUserAskedFor)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    // Keeps the launch from starting a check of its own, as exactly one alert is expected below.
    HVUpdateProvider::automaticallyChecksPreference.set(false);
    PTAppDelegate delegate;
    delegate.applicationDidFinishLaunching();

    bool done = false;
    HVUpdateProvider::shared().checkForUpdates(true, [&](const HVUpdateCheckResult&) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_EQ(alerts.asked().size(), 1);
    // No feed here: the answer points to the system's packages instead of claiming the newest version.
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("Updates come with your system's packages."));
}
