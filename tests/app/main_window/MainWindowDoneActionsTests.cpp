/*
 * Checks when the main window puts the computer to sleep or quits once downloads are done. Ending
 * a download arms a delayed check; the rig holds it until the test calls runDelayed(), so the
 * queue can be changed in between. The check looks at the queue as it is when it runs. Outcomes
 * are read from the recorded service events and from the count of suspend requests.
 */
#include "main_window/MainWindowTestSupport.h"

#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLog.h"

#include <gtest/gtest.h>

namespace {
// The base rig is fully built before these two preferences are written, so nothing in its
// constructor can override the choice.
struct DoneRig : MainWindowRig {
    DoneRig(bool sleep, bool quit)
    {
        ZRApplicationPreferences::putComputerToSleep.set(sleep);
        ZREnginePreferences::quitWhenDone.set(quit);
    }
};

TEST(MainWindowDoneActions, RunOnlyWhenEverythingEndedWell)
{
    struct Case {
        const char* name;
        bool sleep;
        bool quit;
        // No value means that the second download ends well.
        std::optional<ZRError::ErrorType> secondOutcome;
        QStringList expected;
    };
    const QList<Case> cases {
        { "sleep and quit", true, true, std::nullopt, { QStringLiteral("sleep"), QStringLiteral("quit") } },
        { "sleep only", true, false, std::nullopt, { QStringLiteral("sleep") } },
        { "quit only", false, true, std::nullopt, { QStringLiteral("quit") } },
        { "neither chosen", false, false, std::nullopt, {} },
        { "one failed", true, true, ZRError::ErrorType::HTTPError, {} },
        { "one cancelled", true, true, ZRError::ErrorType::Cancelled, {} },
    };
    for (const Case& c : cases) {
        DoneRig rig(c.sleep, c.quit);
        // The first download ends well in every case, so the second one alone decides whether the
        // actions may run.
        rig.finished();
        rig.finished(c.secondOutcome);
        // Finishing may also record notifications, which are not the subject here. With them gone,
        // the list must be empty until the delayed check runs.
        rig.services.events.removeAll(QStringLiteral("notification"));
        EXPECT_TRUE(rig.services.events.isEmpty()) << c.name << ": nothing before the check";
        rig.services.runDelayed(ZRMainWindowQueueManager::doneCheckDelay);
        // The anchored pattern keeps exact "sleep" and "quit" entries and preserves their order,
        // so sleep must come before quit when both are chosen.
        EXPECT_EQ(rig.services.events.filter(QRegularExpression(QStringLiteral("^(sleep|quit)$"))), c.expected) << c.name;
        EXPECT_EQ(rig.power->suspendCount, c.expected.contains(QStringLiteral("sleep")) ? 1 : 0) << c.name;
    }
}

TEST(MainWindowDoneActions, LinksStillBeingProcessedHoldThemBack)
{
    DoneRig rig(true, true);
    rig.finished();
    rig.controller->processLinks({ QUrl(QStringLiteral("http://127.0.0.1:9/unreachable")) }, std::nullopt,
        ZRDownloader::PostProcessingOption::AsSetInSettings);
    // Without this the test could pass for the wrong reason, with no links being processed at all.
    ASSERT_TRUE(rig.controller->isProcessingLinks());
    rig.services.runDelayed();
    EXPECT_FALSE(rig.services.events.contains(QStringLiteral("sleep")));
    EXPECT_FALSE(rig.services.events.contains(QStringLiteral("quit")));
    // Ends the pending lookup before the rig is destroyed.
    rig.controller->cancelProcessing();
}

TEST(MainWindowDoneActions, AnEmptyQueuePassesTheCheck)
{
    DoneRig rig(false, true);
    HubTestDownloader* downloader = rig.finished(ZRError::ErrorType::HTTPError);
    // A failed download blocks the actions while it is in the queue. Removing it before the check
    // runs leaves an empty queue, which counts as done.
    rig.controller->removeDownloaders({ downloader });
    rig.services.runDelayed();
    EXPECT_TRUE(rig.services.events.contains(QStringLiteral("quit")));
}

TEST(MainWindowDoneActions, NotArmedWhileDownloadsWait)
{
    DoneRig rig(true, true);
    // The download added here never starts, so the good end of the other one must not lead to
    // sleep.
    rig.add();
    rig.finished();
    rig.services.runDelayed();
    EXPECT_EQ(rig.power->suspendCount, 0);
}

TEST(MainWindowDoneActions, QuitWaitsForTheConversionHandOff)
{
    using Option = ZRDownloader::PostProcessingOption;
    struct Case {
        Option own;
        ZRPostprocessingPreference preference;
        bool delayed;
    };
    // A download's own option wins, and AsSetInSettings defers to the preference. The first two
    // cases therefore resolve to Vantile and delay quitting; the last does not, as its own MP4
    // overrides the preference.
    const QList<Case> cases {
        { Option::AsSetInSettings, ZRPostprocessingPreference::Vantile, true },
        { Option::Vantile, ZRPostprocessingPreference::None, true },
        { Option::AsSetInSettings, ZRPostprocessingPreference::MP4, false },
        { Option::MP4, ZRPostprocessingPreference::Vantile, false },
    };
    for (const Case& c : cases) {
        DoneRig rig(false, true);
        ZREnginePreferences::postprocessingPreference.set(c.preference);
        HubTestDownloader* downloader = rig.add();
        downloader->setPostprocessingOption(c.own);
        downloader->start();
        downloader->end();
        rig.services.runDelayed(ZRMainWindowQueueManager::doneCheckDelay);
        EXPECT_EQ(rig.services.events.contains(QStringLiteral("quit")), !c.delayed) << int(c.own) << int(c.preference);
        // Running the longer delay as well must bring the total to exactly one quit: the delayed
        // cases quit now, and the others must not quit again.
        rig.services.runDelayed(ZRMainWindowQueueManager::delayedQuitDelay);
        EXPECT_EQ(rig.services.events.count(QStringLiteral("quit")), 1) << int(c.own) << int(c.preference);
    }
}

TEST(MainWindowDoneActions, ChecksArmedBeforeTheComputerSleptDoNotActAfterItWakes)
{
    DoneRig rig(true, false);
    // Two finished downloads can each leave a check waiting. The first to run suspends the
    // computer, and any other from before the sleep must then do nothing, so the count stays at 1.
    rig.finished();
    rig.finished();
    rig.services.runDelayed();
    EXPECT_EQ(rig.power->suspendCount, 1);

    // A download finishing after the wake arms a check of its own.
    rig.finished();
    rig.services.runDelayed();
    EXPECT_EQ(rig.power->suspendCount, 2);
}

TEST(MainWindowDoneActions, ARefusedSleepIsLoggedAndQuittingStillFollows)
{
    DoneRig rig(true, true);
    // A refusal must not end the sequence: the failure is logged, and the quit that follows sleep
    // still happens.
    rig.power->refuses = true;
    ZRLogCapture log;
    rig.finished();
    rig.services.runDelayed();
    EXPECT_TRUE(log.contains(QStringLiteral("could not be put to sleep")));
    EXPECT_TRUE(rig.services.events.contains(QStringLiteral("quit")));
}
} // namespace
