/*
 * Checks the delegate's menu commands for clearing the queue, the rating prompt, web pages, the
 * delayed start and the about window. The fixture turns off automatic starts and installs
 * recorders for alerts and opened addresses before it makes the delegate. A test scripts the
 * answer to the next alert, calls a delegate method and reads the result from the shared downloads
 * controller or the recorders. The answer has to be scripted before the call, because the alert is
 * answered while the method runs.
 */
#include "app/DelegateTest.h"

#include "PlomtideUI/PTDelayedStartController.h"
#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRAboutWindow/ZRAboutWindowController.h"
#include "ZRMakerWebPages.h"
#include "ui/main_window/ZRTrovikDockProgress.h"

#include <QDateTime>
#include <QPointer>
#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;

// A download held in whatever state the test puts it.
class StagedDownload : public ZRDownloader {
public:
    StagedDownload(const QString& name, State state, std::optional<ZRError> error = std::nullopt)
        : ZRDownloader(QUrl(QStringLiteral("http://127.0.0.1:9/") + name), ZRDownloadQualities::empty())
    {
        // A finished download goes through finish() because that call carries the optional error,
        // and the error is what tells "failed" from "done". The other states are set directly.
        if (state == State::Finished)
            finish(error);
        else
            setState(state);
    }
    QString downloaderClassName() const override { return QStringLiteral("StagedDownload"); }

protected:
    // Empty transfer hooks keep a download in its staged state; nothing is fetched from the
    // loopback address.
    void beginTransfer() override {}
    void suspendTransfer() override {}
};

class MenuActions : public DelegateTest {
protected:
    void SetUp() override
    {
        DelegateTest::SetUp();
        // With automatic starts on, the queue could move a waiting download out of the state the
        // test gave it.
        ZREnginePreferences::automaticallyStartsDownloads.set(false);
        alerts = &ScriptedAlertPresenter::install();
        workspace = RecordingWorkspace::install();
        makeDelegate();
    }

    // One download of every kind, in this order.
    void fillQueue()
    {
        // Nine entries: six unfinished ones in different states, then a failed one between two
        // that succeeded. Clearing the finished ones therefore has to pick entries out and cannot
        // simply cut off the tail.
        ZRDownloadsController::shared().addDownloaders({
            new StagedDownload(QStringLiteral("preparing"), State::Preparing),
            new StagedDownload(QStringLiteral("waiting"), State::WaitingToStart),
            new StagedDownload(QStringLiteral("queued"), State::QueuedForPreparation),
            new StagedDownload(QStringLiteral("paused"), State::Paused),
            new StagedDownload(QStringLiteral("downloading"), State::Downloading),
            new StagedDownload(QStringLiteral("postprocessing"), State::Postprocessing),
            new StagedDownload(QStringLiteral("done"), State::Finished),
            new StagedDownload(QStringLiteral("failed"), State::Finished, ZRError { ZRError::ErrorType::NotFound, {} }),
            new StagedDownload(QStringLiteral("done-too"), State::Finished),
        });
    }

    // The name is the last path segment of the address StagedDownload was built with, so the list
    // shows which downloads survive and in what order.
    static QStringList queuedNames()
    {
        QStringList names;
        for (const ZRDownloader* downloader : ZRDownloadsController::shared().downloaders())
            names.append(downloader->url().fileName());
        return names;
    }

    ScriptedAlertPresenter* alerts = nullptr;
    RecordingWorkspace* workspace = nullptr;
};
} // namespace

TEST_F(MenuActions, ClearFinishedKeepsFailedAndUnfinishedDownloads)
{
    fillQueue();
    // A stale 0.9 is planted so that the comparison below shows that clearing brings the dock
    // progress back in line with the queue.
    ZRTrovikDockProgress::trovikDockIconProgress().setProgressValue(0.9);
    delegate->clearFinishedDownloads();
    EXPECT_EQ(queuedNames(), QStringList({ QStringLiteral("preparing"), QStringLiteral("waiting"), QStringLiteral("queued"),
                                 QStringLiteral("paused"), QStringLiteral("downloading"), QStringLiteral("postprocessing"),
                                 QStringLiteral("failed") }));
    // A missing dock value reads as -1 here instead of dereferencing an empty optional.
    EXPECT_DOUBLE_EQ(ZRTrovikDockProgress::trovikDockIconProgress().progressValue().value_or(-1), ZRDownloadsController::shared().progressValue());
    // Clearing finished downloads does not ask, unlike clearing inactive ones.
    EXPECT_TRUE(alerts->asked().isEmpty());
}

TEST_F(MenuActions, ClearInactiveAsksAndKeepsPausedAndRunningDownloads)
{
    fillQueue();
    // The first button is Cancel in this alert, so all nine downloads must still be there
    // afterwards.
    alerts->answer(ZRAlertFirstButtonReturn);
    delegate->clearInactiveDownloads();
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_FALSE(alerts->asked().first().asSheet);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Are you sure you want to remove inactive downloads from the queue?"));
    EXPECT_EQ(alerts->lastAlert().informativeText,
        QStringLiteral("This will remove any downloads that have not started yet, or have finished or failed."));
    EXPECT_EQ(alerts->lastAlert().buttons, QStringList({ QStringLiteral("Cancel"), QStringLiteral("Remove") }));
    EXPECT_EQ(queuedNames().size(), 9);

    // The second button is Remove. Of the nine, the three not yet started and the three finished
    // or failed go, which leaves three.
    alerts->answer(ZRAlertSecondButtonReturn);
    delegate->clearInactiveDownloads();
    EXPECT_EQ(queuedNames(), QStringList({ QStringLiteral("paused"), QStringLiteral("downloading"), QStringLiteral("postprocessing") }));
}

TEST_F(MenuActions, RatingPromptOpensTheSocialPageOnlyWhenAsked)
{
    // The button order is the reverse of the removal alert: here the second button is Cancel and
    // the first one opens the page.
    alerts->answer(ZRAlertSecondButtonReturn);
    delegate->askForRatings();
    EXPECT_TRUE(workspace->openedUrls.isEmpty());
    EXPECT_TRUE(alerts->lastAlert().messageText.startsWith(QStringLiteral("Thank you! This is your 10th completed download")));
    EXPECT_EQ(alerts->lastAlert().buttons, QStringList({ QStringLiteral("Open Facebook Page"), QStringLiteral("Cancel") }));

    alerts->answer(ZRAlertFirstButtonReturn);
    delegate->askForRatings();
    // The list covers both calls, so one entry also confirms that the cancelled prompt opened
    // nothing.
    EXPECT_EQ(workspace->openedUrls, QList<QUrl> { QUrl(ZRMakerWebPages::socialPage.get()) });
}

TEST_F(MenuActions, MakerPagesOpenOnlyAsWebAddresses)
{
    delegate->openEULA();
    delegate->showReleaseNotes();
    // Replaces the stored address with a local file. The second openEULA() must then open nothing,
    // which leaves the two default pages in the order they were called.
    ZRMakerWebPages::eula.set(QStringLiteral("file:///etc/passwd"));
    delegate->openEULA();
    EXPECT_EQ(workspace->openedUrls,
        QList<QUrl>({ QUrl(ZRMakerWebPages::eula.defaultValue()), QUrl(ZRMakerWebPages::releaseNotes.defaultValue()) }));
}

TEST_F(MenuActions, DelayedStartIsPendingUntilItRunsOrIsCancelled)
{
    const QString identifier = PTDelayedStartController::defaultTaskIdentifier;
    alerts->answer(ZRAlertSecondButtonReturn);
    delegate->delayedStart();
    EXPECT_FALSE(delegate->isDelayedStartPending());

    // The answer is written in the controller's own date format so that it can be read back, and
    // lies an hour ahead so that the task does not run during the test.
    const QString later = QDateTime::currentDateTime().addSecs(3600).toString(PTDelayedStartController::dateFormat);
    alerts->answer(ZRAlertFirstButtonReturn, false, later);
    delegate->delayedStart();
    EXPECT_TRUE(delegate->isDelayedStartPending());
    EXPECT_TRUE(PTDelayedStartController::shared().scheduledTask(identifier).has_value());

    // The task is cancelled at the controller, not through the delegate, yet the delegate must
    // stop reporting it as pending.
    EXPECT_TRUE(PTDelayedStartController::shared().cancelTask(identifier));
    EXPECT_FALSE(delegate->isDelayedStartPending());
}

TEST_F(MenuActions, AboutWindowCarriesTheAcknowledgementsAndAnswersSupport)
{
    delegate->showAboutWindow();
    ZRAboutWindowController& about = ZRAboutWindowController::shared();
    EXPECT_EQ(about.acknowledgmentText(),
        QStringLiteral("This software uses libraries from the FFmpeg project under the LGPLv2.1.\n\n"
                       "This software uses code of LAME licensed under LGPL.\n\n"
                       "This software uses code of Vorbis licensed under BSD.\n\n"
                       "This software uses code of OpenH264 licensed under BSD."));
    // The cast gives both sides the same interface type, so the comparison uses the address of
    // that base and not of the whole object.
    EXPECT_EQ(about.delegate(), static_cast<ZRAboutWindowControllerDelegate*>(delegate.get()));
    // Stops the test here on a null window, since the next line dereferences it.
    ASSERT_TRUE(about.window());
    EXPECT_TRUE(about.window()->isVisible());
}
