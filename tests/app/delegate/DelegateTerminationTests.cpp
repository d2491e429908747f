/*
 * Checks how PTAppDelegate::applicationShouldTerminate decides whether to quit, using scripted
 * alerts, a recording services object and a scripted guided extraction. Running downloads are
 * asked about before an update in progress, and the first refusal ends the questions. Guided
 * extraction gets a bounded wait to hand over its links, after which its window may still refuse.
 * In these tests a reply of Now comes with a saveUnfinishedDownloads call, and a refused quit
 * saves nothing. The last test goes through a real event loop instead of calling the method
 * directly.
 */
#include "app/DelegateTest.h"

#include "ScriptedAlertPresenter.h"
#include "ZRCore/ZRLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {
const QString downloadsMessage = QStringLiteral("There are still some downloads in progress. Do you really want to quit?");
const QString downloadsInformation = QStringLiteral("The downloads will continue where they stopped when Trovik starts again.");
const QString updateMessage = QStringLiteral("There is an update in progress. Do you really want to quit?");
const QString updateInformation = QStringLiteral("Trovik is either currently checking for available updates, or downloading an "
                                                 "update. If you quit, the downloaded update will be discarded.");
// The order sets the scripted answers below: 1000 is the first button, Cancel, and 1001 is the
// second, Quit.
const QStringList quitButtons = { QStringLiteral("Cancel"), QStringLiteral("Quit") };

class DelegateTermination : public DelegateTest {
protected:
    void SetUp() override
    {
        // Has to run first, because the delegateServices pointer taken next comes from the base
        // fixture.
        DelegateTest::SetUp();
        services = delegateServices;
        alerts = &ScriptedAlertPresenter::install();
        // Drops an extraction window another test may have installed, which would otherwise take
        // part in this quit.
        ZRGuidedExtractionWindowController::setShared(nullptr);
        makeDelegate();
        // Forgets whatever was recorded while the delegate was made, since some tests compare the
        // whole call list with the single save expected from a quit.
        services->calls.clear();
    }

    bool saved() const { return services->calls.contains(QStringLiteral("saveUnfinishedDownloads")); }

    RecordingDelegateServices* services = nullptr;
    ScriptedAlertPresenter* alerts = nullptr;
};

using Reply = PTAppDelegate::TerminateReply;
} // namespace

TEST_F(DelegateTermination, WithNothingGoingOnQuitsWithoutAskingAndSavesTheQueue)
{
    EXPECT_EQ(delegate->applicationShouldTerminate(), Reply::Now);
    EXPECT_TRUE(alerts->asked().isEmpty());
    EXPECT_EQ(services->calls, QStringList { QStringLiteral("saveUnfinishedDownloads") });
}

// The quit asks whether guided extraction is still busy; with no window made, asking must not start
// the browser engine (which costs the automated run's quit a noticeable moment).
TEST_F(DelegateTermination, AQuitWithoutGuidedExtractionStartsNoBrowserProfile)
{
    EXPECT_EQ(delegate->applicationShouldTerminate(), Reply::Now);
    // The pointer is still null after the quit, so asking about guided extraction did not create
    // its controller on demand.
    EXPECT_EQ(ZRGuidedExtractionWindowController::shared(), nullptr);
    EXPECT_TRUE(qApp->findChildren<QWebEngineProfile*>().isEmpty());
}

TEST_F(DelegateTermination, AlertsAskWithTheirTextsAndOnlyQuitGoesOn)
{
    // The answers are used up in the order the alerts appear, and messages lists the alerts
    // expected in that order. With both conditions true and { 1000 }, the refusal at the downloads
    // alert means the update alert is never shown.
    struct Case {
        bool downloads;
        bool update;
        QList<int> answers;
        Reply reply;
        QStringList messages;
    };
    // Matches neither button code. Dismissing the alert without choosing must count as Cancel.
    const int escapeOrClose = -1;
    for (const Case& c : {
             Case { true, false, { 1001 }, Reply::Now, { downloadsMessage } },
             Case { true, false, { 1000 }, Reply::Cancel, { downloadsMessage } },
             Case { true, false, { escapeOrClose }, Reply::Cancel, { downloadsMessage } },
             Case { false, true, { 1001 }, Reply::Now, { updateMessage } },
             Case { false, true, { 1000 }, Reply::Cancel, { updateMessage } },
             Case { false, true, { escapeOrClose }, Reply::Cancel, { updateMessage } },
             Case { true, true, { 1001, 1001 }, Reply::Now, { downloadsMessage, updateMessage } },
             Case { true, true, { 1000 }, Reply::Cancel, { downloadsMessage } },
             Case { true, true, { 1001, 1000 }, Reply::Cancel, { downloadsMessage, updateMessage } },
         }) {
        // A new presenter for each row, so askedMessages() holds only this row's alerts and no
        // unused answer carries over.
        alerts = &ScriptedAlertPresenter::install();
        for (int answer : c.answers)
            alerts->answer(answer);
        services->calls.clear();
        services->pausedOrRunning = c.downloads;
        services->updateInProgress = c.update;
        // first() needs a non-empty list, so each row must script at least one answer.
        const std::string label = "downloads " + std::to_string(c.downloads) + ", update " + std::to_string(c.update)
            + ", first answer " + std::to_string(c.answers.first());

        EXPECT_EQ(delegate->applicationShouldTerminate(), c.reply) << label;
        EXPECT_EQ(alerts->askedMessages(), c.messages) << label;
        // The queue is saved exactly when the reply is Now; a quit refused at the second alert
        // must not have saved it after the first.
        EXPECT_EQ(saved(), c.reply == Reply::Now) << label;
        for (const ScriptedAlertPresenter::Asked& asked : alerts->asked()) {
            EXPECT_FALSE(asked.asSheet) << label;
            EXPECT_EQ(asked.alert.buttons, quitButtons) << label;
            EXPECT_EQ(asked.alert.informativeText,
                asked.alert.messageText == downloadsMessage ? downloadsInformation : updateInformation)
                << label;
        }
    }
}

TEST_F(DelegateTermination, WaitsForGuidedExtractionToHandItsLinksOverThenAsksItsWindow)
{
    ScriptedGuidedExtraction& extraction = ScriptedGuidedExtraction::install();
    extraction._isAddingLinksToQueue = true;
    // Fires while applicationShouldTerminate is still waiting, so the wait has to keep processing
    // events. A blocking wait would never see the flag change.
    QTimer::singleShot(350, [&extraction] { extraction._isAddingLinksToQueue = false; });
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(delegate->applicationShouldTerminate(), Reply::Now);
    // The flag clears after about 350 ms; the lower bound leaves 50 ms for timer inaccuracy.
    EXPECT_GE(waited.elapsed(), 300);
    EXPECT_EQ(extraction.closeChecks, 1);
    // The window is asked to close only once the links are handed over, so closing cannot cut that
    // work short.
    EXPECT_FALSE(extraction.wasAddingLinksAtCloseCheck);

    // The flag is already false here, so this second quit is decided by the window's refusal
    // alone.
    extraction.allowsClose = false;
    services->calls.clear();
    EXPECT_EQ(delegate->applicationShouldTerminate(), Reply::Cancel);
    EXPECT_FALSE(saved());
}

TEST_F(DelegateTermination, TheWaitEndsAtItsLimitAndCannotBeEnteredTwice)
{
    ScriptedGuidedExtraction& extraction = ScriptedGuidedExtraction::install();
    extraction._isAddingLinksToQueue = true;
    // In milliseconds. The flag set above is never cleared in this test, so only this limit can
    // end the wait.
    delegate->setGuidedExtractionWaitLimit(600);
    Reply secondReply = Reply::Now;
    bool secondAsked = false;
    // A second quit request while the first one waits.
    QTimer::singleShot(200, [&] {
        // Runs inside the first call, about 200 ms into its 600 ms wait. It must return Cancel at
        // once instead of starting a nested wait.
        secondReply = delegate->applicationShouldTerminate();
        secondAsked = true;
    });
    ZRLogCapture log;
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(delegate->applicationShouldTerminate(), Reply::Now);
    EXPECT_GE(waited.elapsed(), 550);
    // A generous bound that tells a wait ended by the 600 ms limit from one that runs far beyond
    // it, even on a slow machine.
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_TRUE(secondAsked);
    EXPECT_EQ(secondReply, Reply::Cancel);
    // Only the outer request gets as far as the window check, and the exact call list below shows
    // that it alone saved the queue.
    EXPECT_EQ(extraction.closeChecks, 1);
    EXPECT_EQ(services->calls, QStringList { QStringLiteral("saveUnfinishedDownloads") });
    EXPECT_TRUE(log.contains(QStringLiteral("still adding links")));
}

// Quitting asks the windows to close; the main window's close request must not ask the quit
// guards a second time, and the application must really leave its event loop.
TEST_F(DelegateTermination, AQuitFromTheRunningApplicationAsksOnceAndEndsTheEventLoop)
{
    struct Case {
        bool downloads;
        QList<int> answers;
        QStringList messages;
    };
    // The second row scripts two answers but expects one question. If the guards ran twice, the
    // spare 1001 would answer the repeated alert and the extra message would show up in the
    // comparison.
    for (const Case& c : {
             Case { false, {}, {} },
             Case { true, { 1001, 1001 }, { downloadsMessage } },
         }) {
        const std::string label = "downloads " + std::to_string(c.downloads);
        alerts = &ScriptedAlertPresenter::install();
        for (int answer : c.answers)
            alerts->answer(answer);
        services->pausedOrRunning = c.downloads;
        ZRAppDelegate running(emptyRoots());
        running.launch();
        running.showMainWindow();
        // Queued so that it runs once exec() has started; there would be no loop to leave if
        // terminate were called directly here.
        QTimer::singleShot(0, &running, &ZRAppDelegate::terminate);
        // Ends the loop with another code when the quit went nowhere.
        QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });

        // The exit code tells the two endings apart: 0 for a real quit, 7 when the timer above had
        // to end the loop.
        EXPECT_EQ(QCoreApplication::exec(), 0) << label;
        EXPECT_EQ(alerts->askedMessages(), c.messages) << label;
    }
}
