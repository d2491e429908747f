/*
 * Checks three kinds of window directly, without the delegate: the intro assistant, the guided
 * extraction browser and the quick look player. The user's part is played by a modal runner that
 * accepts the assistant and by scripted answers to alerts, which must be queued before the call
 * that asks. The controllers are shared objects and the preferences outlast a single test, so the
 * fixtures clear what they depend on first.
 */
#include "main_window/HubTestsSupport.h"
#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"

#include "TestEnvironment.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLog.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/guided_extraction/ZRUGELinksController.h"
#include "ui/intro/ZRIntroWindowController.h"
#include "ui/quicklook/ZRQuickLookWindowController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>


namespace {
// Puts the assistant back to its state before a first launch and records each run of its window in
// the fields below.
class NeighboursIntro : public ::testing::Test {
protected:
    // The runner captures the fixture, which is destroyed after the test, so it must not stay
    // installed.
    void TearDown() override { ZRIntroWindowController::setModalRunner({}); }
    void SetUp() override
    {
        // Without a stored value the preference reads false, which makes the assistant due.
        ZRPreferences::shared().remove(ZRApplicationPreferences::trovik4FirstLaunch.key());
        // Notes what holds while the window would be open, then accepts it. The result is read
        // from the field at each run, so a test can still change it after SetUp().
        ZRIntroWindowController::setModalRunner([this](QDialog& window) {
            ++runs;
            agreementShown = ZRIntroWindowController::shared().showsAgreement;
            keyAtRun = ZRApplicationPreferences::trovik4FirstLaunch.get();
            window.accept();
            return presented;
        });
    }
    int runs = 0;
    bool agreementShown = false;
    // Starts as true, so a check for false fails if the runner was never called.
    bool keyAtRun = true;
    // What the runner reports: whether somebody could see the window.
    bool presented = true;
};
} // namespace

TEST_F(NeighboursIntro, RunsOnceAtFirstLaunchThenMarksItselfShown)
{
    ZRIntroWindowController::presentIfNecessary();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(keyAtRun) << "marked only after the window was answered";
    EXPECT_TRUE(ZRApplicationPreferences::trovik4FirstLaunch.get());
    // The key set by the first call makes this second one do nothing, so the count stays at one.
    ZRIntroWindowController::presentIfNecessary();
    EXPECT_EQ(runs, 1);
}

TEST_F(NeighboursIntro, AWindowNobodySawLeavesTheAssistantDue)
{
    // The runner still accepts the dialog but reports it as not presented. That report decides:
    // the key stays unset and the next launch tries again.
    presented = false;
    ZRIntroWindowController::presentIfNecessary();
    EXPECT_EQ(runs, 1);
    // Asks whether the key is stored at all, since reading it would give false for a missing value
    // as well as for a stored one.
    EXPECT_FALSE(ZRPreferences::shared().contains(ZRApplicationPreferences::trovik4FirstLaunch.key()));
}

TEST_F(NeighboursIntro, TheBuiltInRunnerNeverBlocksWhereNoOneCanSeeTheWindow)
{
    // Tests run on the offscreen platform, as a headless launch does.
    ZRIntroWindowController::setModalRunner({});
    // The capture has to exist before the call whose message it is to catch.
    ZRLogCapture log;
    ZRIntroWindowController::presentIfNecessary();
    EXPECT_TRUE(log.contains(QStringLiteral("nobody can answer it")));
    EXPECT_FALSE(ZRPreferences::shared().contains(ZRApplicationPreferences::trovik4FirstLaunch.key()));
}

TEST_F(NeighboursIntro, QuickStartRunsTheWindowWithoutTheAgreementEvenWhenAlreadyShown)
{
    ZRApplicationPreferences::trovik4FirstLaunch.set(true);
    ZRIntroWindowController::presentIfNecessary();
    EXPECT_EQ(runs, 0);
    ZRIntroWindowController::shared().showsAgreement = false;
    // runModal() does not look at the first-launch key, unlike presentIfNecessary() above, so the
    // window runs although it is marked as shown.
    EXPECT_TRUE(ZRIntroWindowController::shared().runModal());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(agreementShown);
    // The flag belongs to the shared controller and would otherwise stay off for later tests.
    ZRIntroWindowController::shared().showsAgreement = true;
}

namespace {
// Starts each test without a controller and with the closing warning at its default, which is on.
class NeighboursGuidedExtraction : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRGuidedExtractionWindowController::setShared(nullptr);
        workspace = RecordingWorkspace::install();
        alerts = &ScriptedAlertPresenter::install();
        ZRPreferences::shared().remove(ZREnginePreferences::warnWhenClosingUGEWithResults.key());
        ZRPreferences::shared().setBoolean(QString::fromLatin1(ZRGuidedExtractionWindowController::firstRunKey), true);
    }
    // Lists exactly this many results. Clearing first matters when it is called twice: 9 and then
    // 10 leaves 10 results, not 19. The links differ by index, from 0.mp4 upwards, and the
    // downloaders are handed over to the controller.
    static void listResults(ZRGuidedExtractionWindowController& controller, int count)
    {
        controller.clear();
        QList<ZRDownloader*> downloaders;
        for (int index = 0; index < count; ++index)
            downloaders.append(new HTTPDirectDownloader(QUrl(QStringLiteral("http://127.0.0.1/%1.mp4").arg(index)), {}));
        controller.addDownloaders(downloaders);
    }
    void TearDown() override { ZRGuidedExtractionWindowController::setShared(nullptr); }

    RecordingWorkspace* workspace = nullptr;
    ScriptedAlertPresenter* alerts = nullptr;
};
} // namespace

TEST_F(NeighboursGuidedExtraction, OnlyWebLinksReachTheBrowser)
{
    const struct {
        const char* link;
        bool opened;
    } cases[] = {
        { "https://127.0.0.1/page", true },
        { "HTTP://127.0.0.1/page", true },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "https://", false },
    };
    for (const auto& c : cases) {
        // Each case gets a new controller, so an address accepted in one round cannot show up in
        // the next.
        ZRGuidedExtractionWindowController::setShared(nullptr);
        const QUrl link(QString::fromLatin1(c.link));
        ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(link);
        EXPECT_EQ(ZRGuidedExtractionWindowController::shared()->currentURL(), c.opened ? link : QUrl()) << c.link;
        EXPECT_TRUE(workspace->openedUrls.isEmpty()) << "the desktop's browser is not involved";
        ASSERT_NE(ZRGuidedExtractionWindowController::shared(), nullptr);
        EXPECT_TRUE(ZRGuidedExtractionWindowController::shared()->window()->isVisible()) << c.link;
    }
}

TEST_F(NeighboursGuidedExtraction, ClosingWithManyResultsAsksAndTheCheckBoxTurnsTheWarningOff)
{
    ZRGuidedExtractionWindowController::show();
    ZRGuidedExtractionWindowController& controller = *ZRGuidedExtractionWindowController::shared();
    listResults(controller, 9);
    // windowShouldClose() only answers the question and closes nothing, so the same controller can
    // be asked again below.
    EXPECT_TRUE(controller.windowShouldClose(controller.window()));
    EXPECT_TRUE(alerts->asked().isEmpty()) << "fewer than ten results close without asking";

    // Ten is the smallest number that asks. The first button is Cancel, so the answer is to keep
    // the window.
    listResults(controller, 10);
    alerts->answer(ZRAlertFirstButtonReturn);
    EXPECT_FALSE(controller.windowShouldClose(controller.window()));
    const ZRAlert& asked = alerts->lastAlert();
    EXPECT_EQ(asked.messageText, QStringLiteral("There are multiple results that you haven't added to the queue yet. Do you want to close this window?"));
    EXPECT_EQ(asked.informativeText, QStringLiteral("Closing this window will discard those results."));
    EXPECT_EQ(asked.buttons, (QStringList { "Cancel", "Close" }));
    EXPECT_TRUE(asked.showsSuppressionButton);
    // The box was not ticked this time, so the warning stays on.
    EXPECT_TRUE(ZREnginePreferences::warnWhenClosingUGEWithResults.get());

    // Cancel with the box ticked still turns the warning off; only "Close" closes.
    alerts->answer(ZRAlertFirstButtonReturn, true);
    EXPECT_FALSE(controller.windowShouldClose(controller.window()));
    EXPECT_FALSE(ZREnginePreferences::warnWhenClosingUGEWithResults.get());
    // The ten results are still listed, but with the warning off the close is allowed without a
    // third alert.
    EXPECT_TRUE(controller.windowShouldClose(controller.window()));
    EXPECT_EQ(alerts->asked().size(), 2);
}

TEST_F(NeighboursGuidedExtraction, ARefusedCloseKeepsTheWindowAndAnAcceptedOneForgetsTheController)
{
    ZRGuidedExtractionWindowController::show();
    ZRGuidedExtractionWindowController* controller = ZRGuidedExtractionWindowController::shared();
    // Twelve is above the limit of ten, so both attempts to close ask first.
    listResults(*controller, 12);
    alerts->answer(ZRAlertFirstButtonReturn);
    // QWidget::close() returns false when the close event is refused, which is how the Cancel
    // answer comes back here.
    EXPECT_FALSE(controller->window()->close());
    EXPECT_TRUE(controller->window()->isVisible());

    alerts->answer(ZRAlertSecondButtonReturn);
    EXPECT_TRUE(controller->window()->close());
    // The controller may be let go only once events are handled. The local pointer must not be
    // used after this.
    QCoreApplication::processEvents();
    EXPECT_EQ(ZRGuidedExtractionWindowController::shared(), nullptr);
}

TEST(NeighboursQuickLook, AFileWithoutDecodableMediaFailsQuietlyAndClosingForgetsThePlayer)
{
    const QString path = TestEnvironment::current().root() + QStringLiteral("/not-a-video.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text under a video name: the file exists and has an address, but there is nothing in
    // it to decode.
    file.write("this is no video");
    file.close();
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    HubTestDownloader downloader(QStringLiteral("Clip"));
    downloader.locateFile(path);

    ZRQuickLookWindowController& quickLook = ZRQuickLookWindowController::shared();
    // _shared() only reports the current controller, null if there is none, while shared() makes
    // one when needed.
    EXPECT_EQ(ZRQuickLookWindowController::_shared(), &quickLook);
    // The download must be set before the reload, which takes the address to play from it.
    quickLook.downloader = &downloader;
    quickLook._reloadMedia();
    quickLook.showWindow();
    EXPECT_EQ(quickLook.mediaURL(), QUrl::fromLocalFile(path));
    EXPECT_EQ(quickLook.window()->windowTitle(), QStringLiteral("Clip"));
    // Whatever the media framework makes of it, nothing is asked and nothing waits.
    QElapsedTimer waited;
    waited.start();
    // Loading goes on in the background, so events are handled in slices of up to 50 ms until it
    // ends, for about three seconds at most.
    while (quickLook.player()->mediaStatus() == QMediaPlayer::LoadingMedia && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(alerts.asked().isEmpty());

    quickLook.window()->close();
    // Closing forgets the controller at once, before its deferred deletion has run.
    EXPECT_EQ(ZRQuickLookWindowController::_shared(), nullptr);
    // The old controller is deleted here, while the local download it points to still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(&ZRQuickLookWindowController::shared(), nullptr);
}

TEST(NeighboursQuickLook, ADownloadWithNothingToPlaySaysSo)
{
    // No file is located for this download, so the reload finds no address and leaves an error
    // text instead.
    HubTestDownloader downloader(QStringLiteral("Pending"));
    ZRQuickLookWindowController& quickLook = ZRQuickLookWindowController::shared();
    quickLook.downloader = &downloader;
    quickLook._reloadMedia();
    EXPECT_TRUE(quickLook.mediaURL().isEmpty());
    EXPECT_FALSE(quickLook.errorText().isEmpty());
}
