/*
 * Checks when a launch offers to empty the saved download queue and what follows from the answer.
 * The rig saves two downloads with one controller and gives a second controller the same file;
 * launch() then runs the resetter with replaced surroundings, and scripted alerts stand for the
 * user's choice. Answers, crash preferences and the reset flag must be set after the rig is built
 * and before launch(), which runs to its end without waiting. Results are read from the number of
 * downloads left, the alerts asked and the recorded window steps.
 */
#include "main_window/HubTestsSupport.h"
#include "ScriptedAlertPresenter.h"

#include "ui/main_window/ZRLaunchQueueResetter.h"

#include "PlomtideUI/PTPreferences.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLog.h"

#include <gtest/gtest.h>

namespace {
// A saved queue of two downloads, restored by a second queue over the same file.
struct LaunchRig {
    LaunchRig()
        : alerts(ScriptedAlertPresenter::install())
    {
        // This flag is static and outlives a rig, so it is cleared here; otherwise the test that
        // sets it could affect a later one.
        ZRDownloadsController::resetQueueOnLoad = false;
        dependencies.queueFilePath = TestEnvironment::current().dataHome() + QStringLiteral("/launch-queue.json");
        ZRDownloadsController previous(dependencies);
        previous.addDownloaders({ new HTTPDirectDownloader(QUrl(QStringLiteral("http://127.0.0.1:9/a.mp4")), {}),
            new HTTPDirectDownloader(QUrl(QStringLiteral("http://127.0.0.1:9/b.mp4")), {}) });
        // The file must be written before the second controller restores from it, which happens
        // only inside launch().
        EXPECT_TRUE(previous.saveUnfinishedDownloads());
        restored = std::make_unique<ZRDownloadsController>(dependencies);
    }

    void launch(bool optionKeyDown)
    {
        ZRLaunchQueueResetter::Environment environment;
        environment.isOptionKeyDown = [optionKeyDown] { return optionKeyDown; };
        environment.restorePreviousSessionOrResetQueue = [this] { restored->restorePreviousSessionOrResetQueue(); };
        // Runs the work at once and records the requested delay instead of waiting, so nested
        // delays appear in the steps in the order they were asked for.
        environment.after = [this](double seconds, std::function<void()> work) {
            steps.append(QStringLiteral("after %1").arg(seconds));
            work();
        };
        environment.deactivateApplication = [this] { steps.append(QStringLiteral("deactivate")); };
        environment.bringMainWindowToFront = [this] { steps.append(QStringLiteral("front")); };
        ZRLaunchQueueResetter::checkForOptionKeyHeldDownOrPreviousCrash(environment);
    }

    ScriptedAlertPresenter& alerts;
    ZRDownloadsController::Dependencies dependencies;
    std::unique_ptr<ZRDownloadsController> restored;
    QStringList steps;
};

// The steps expected after a reset: a wait of 3 seconds, deactivation, a further wait of 1 second,
// then the main window coming forward.
const QStringList reactivation { QStringLiteral("after 3"), QStringLiteral("deactivate"), QStringLiteral("after 1"), QStringLiteral("front") };

TEST(LaunchReset, OptionKeyOffersAResetAndCancelKeepsTheQueue)
{
    LaunchRig rig;
    // The first button is Cancel and the second is Reset, as the button list below confirms. The
    // answer is queued beforehand because the alert is asked during launch().
    rig.alerts.answer(ZRAlertFirstButtonReturn);
    rig.launch(true);
    // Stops the test here if no alert was shown, since the next line reads the last one.
    ASSERT_EQ(rig.alerts.asked().size(), 1);
    const ZRAlert& alert = rig.alerts.lastAlert();
    EXPECT_EQ(alert.messageText, QStringLiteral("Do you want to reset the download queue?"));
    EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("You have been holding the Alt key during Trovik's launch")));
    EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("Cancel"), QStringLiteral("Reset") }));
    EXPECT_FALSE(rig.alerts.asked().first().asSheet);
    EXPECT_EQ(rig.restored->numberOfDownloaders(), 2);
    EXPECT_TRUE(rig.steps.isEmpty());
}

TEST(LaunchReset, OptionKeyResetEmptiesTheQueueAndBringsTheWindowForward)
{
    LaunchRig rig;
    rig.alerts.answer(ZRAlertSecondButtonReturn);
    rig.launch(true);
    EXPECT_EQ(rig.restored->numberOfDownloaders(), 0);
    EXPECT_EQ(rig.steps, reactivation);
}

TEST(LaunchReset, RepeatedCrashesOfferTheReset)
{
    struct Case {
        bool lastLaunchDidCrash;
        int crashes;
        bool offered;
    };
    // The offer needs both a crash at the last launch and at least three in a row: 3 and 5
    // qualify, 2 is too few, and 7 does not count when the last launch went well.
    const QList<Case> cases { { true, 3, true }, { true, 5, true }, { true, 2, false }, { false, 7, false } };
    for (const Case& c : cases) {
        LaunchRig rig;
        PTPreferences::lastLaunchDidCrash.set(c.lastLaunchDidCrash);
        PTPreferences::numberOfConsecutiveCrashes.set(c.crashes);
        // The reset answer is scripted for the cases without an offer too, so a wrongly shown
        // alert would empty the queue and fail the count below.
        rig.alerts.answer(ZRAlertSecondButtonReturn);
        rig.launch(false);
        EXPECT_EQ(rig.alerts.asked().size(), c.offered ? 1 : 0) << c.crashes;
        EXPECT_EQ(rig.restored->numberOfDownloaders(), c.offered ? 0 : 2) << c.crashes;
        // Without an offer there is no alert or window step to inspect.
        if (!c.offered)
            continue;
        const ZRAlert& alert = rig.alerts.lastAlert();
        EXPECT_TRUE(alert.messageText.startsWith(QStringLiteral("Trovik detected that it's been crashing a lot on you lately.")));
        EXPECT_EQ(alert.informativeText, QStringLiteral("If you are experiencing crashes of Trovik, please report them to ")
                + ZRLaunchQueueResetter::supportEmailAddress.get() + QStringLiteral("."));
        EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("Cancel"), QStringLiteral("Reset Queue") }));
        EXPECT_EQ(rig.steps, reactivation);
    }
}

TEST(LaunchReset, AutomatedModeKeepsTheQueueAfterRepeatedCrashesWithoutAsking)
{
    LaunchRig rig;
    PTPreferences::lastLaunchDidCrash.set(true);
    PTPreferences::numberOfConsecutiveCrashes.set(3);
    ZREnginePreferences::runInAutomatedMode.set(true);
    ZRLogCapture log;
    rig.launch(false);
    // Switched back right after the launch, before the checks, so that a failing ASSERT cannot
    // leave automated mode on for later tests.
    ZREnginePreferences::runInAutomatedMode.set(false);
    EXPECT_TRUE(rig.alerts.asked().isEmpty());
    EXPECT_EQ(rig.restored->numberOfDownloaders(), 2);
    EXPECT_TRUE(rig.steps.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Automated mode: 3 crashes in a row, keeping the download queue")));
    // constLast() needs a list that is not empty, hence an ASSERT rather than an EXPECT.
    ASSERT_FALSE(SuppressedActionsLogManager::shared().actions().isEmpty());
    EXPECT_EQ(SuppressedActionsLogManager::shared().actions().constLast(), (SuppressedAction { QUrl(), SuppressedAction::ActionType::QueueReset }))
        << "the offer left out is kept for the While Away panel";
}

TEST(LaunchReset, AResetAlreadyAskedForNeedsNoAlert)
{
    LaunchRig rig;
    // Set after the rig is built, because its constructor clears the flag. The queue is then
    // emptied without a question, yet the window steps are the same as after a confirmed reset.
    ZRDownloadsController::resetQueueOnLoad = true;
    rig.launch(false);
    EXPECT_TRUE(rig.alerts.asked().isEmpty());
    EXPECT_EQ(rig.restored->numberOfDownloaders(), 0);
    EXPECT_EQ(rig.steps, reactivation);
}
} // namespace
