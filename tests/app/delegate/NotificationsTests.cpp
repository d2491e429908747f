/*
 * Checks the desktop notices for downloads that ended: when one is posted, what it says, and what
 * each answer to it does. A test ends a download in the queue and hands it to the delegate, which
 * posts to a fake desktop. Firing an action there sends the answer back to the delegate, and its
 * effect shows in the recorded workspace, in the engine's list of links or in the download's
 * state. The fakes must be installed before the delegate sets up its notifications.
 */
#include "app/DelegateTest.h"
#include "app/IntakeRecordingEngine.h"

#include "FakeDesktopNotifications.h"
#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRCore/ZRLog.h"
#include "ZRDownloadNotificationCenter.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;

// These keys must match the ones the delegate registers, since both the posted buttons and the
// fired answers are compared by them.
const QString openAction = QStringLiteral("com.maroveld.Trovik.Open");
const QString revealAction = QStringLiteral("com.maroveld.Trovik.RevealInFinder");
const QString retryAction = QStringLiteral("com.maroveld.Trovik.Retry");

// A download that ends when the test says so and never reaches the network.
class EndingDownload : public ZRDownloader {
public:
    explicit EndingDownload(const std::optional<QString>& title, const QString& name = QStringLiteral("clip"))
        : ZRDownloader(QUrl(QStringLiteral("http://127.0.0.1:9/") + name), ZRDownloadQualities::empty())
    {
        Metadata metadata;
        metadata.title = title;
        setMetadata(metadata);
        setFileURL(QUrl::fromLocalFile(TestEnvironment::current().root() + QStringLiteral("/") + name + QStringLiteral(".mp4")));
    }
    QString downloaderClassName() const override { return QStringLiteral("EndingDownload"); }
    // Without an error the download finishes well. With one it is Finished too, but counts as
    // failed.
    void end(const std::optional<ErrorType>& error = std::nullopt)
    {
        finish(error ? std::optional<ZRError>(ZRError { *error, QStringLiteral("failed") }) : std::nullopt);
    }

protected:
    // Nothing is transferred, so a started or restarted download stays in Downloading until the
    // test calls end().
    void beginTransfer() override {}
    void suspendTransfer() override {}
};

class Notifications : public DelegateTest {
protected:
    void SetUp() override
    {
        DelegateTest::SetUp();
        // Keeps the queue from starting downloads by itself, so their states change only when a
        // test or an answer makes them.
        ZREnginePreferences::automaticallyStartsDownloads.set(false);
        ScriptedGuidedExtraction::install();
        workspace = RecordingWorkspace::install();
        engine = &IntakeRecordingEngine::install();
        desktop = FakeDesktopNotifications::install();
        makeDelegate();
        delegate->setupUserNotifications();
    }

    // A download in the queue that has just ended.
    EndingDownload* endInQueue(const std::optional<ErrorType>& error, const std::optional<QString>& title = QStringLiteral("Clip"))
    {
        auto* download = new EndingDownload(title);
        // The queue takes the download over. The pointer returned stays usable until a test
        // removes it from there.
        ZRDownloadsController::shared().addDownloaders({ download });
        download->end(error);
        delegate->scheduleNotification(download);
        return download;
    }

    // The fake numbers its notices from 1, so the count is the id of the newest. A replacement
    // keeps its old id but still adds to the count, so a test that expects one must save the id
    // first.
    quint32 lastId() const { return desktop->shown.size(); }

    static QStringList actionKeys(const Platform::DesktopNotification& notification)
    {
        QStringList keys;
        for (const Platform::DesktopNotification::Action& action : notification.actions)
            keys.append(action.key);
        return keys;
    }

    // Runs the event loop for the full time. Tests use it before checking that nothing happened,
    // so that work put off until later has had its chance.
    static void spin(int milliseconds)
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }

    RecordingWorkspace* workspace = nullptr;
    IntakeRecordingEngine* engine = nullptr;
    FakeDesktopNotifications* desktop = nullptr;
};
} // namespace

// A cancelled download is reported as failed, like any other error. A download without a title
// gets an empty body, not a substitute such as the file name.
TEST_F(Notifications, TheOutcomeChoosesTitleAndButtons)
{
    struct Case {
        std::optional<ErrorType> error;
        std::optional<QString> title;
        const char* expectedTitle;
        const char* expectedBody;
        QStringList expectedActions;
    };
    const QString click = Platform::DesktopNotifications::defaultActionKey();
    const QList<Case> cases {
        { std::nullopt, QStringLiteral("Holiday"), "Download finished.", "Holiday", { click, openAction, revealAction } },
        { ErrorType::HTTPError, QStringLiteral("Holiday"), "Download failed.", "Holiday", { click, retryAction } },
        { ErrorType::Cancelled, QStringLiteral("Holiday"), "Download failed.", "Holiday", { click, retryAction } },
        { std::nullopt, std::nullopt, "Download finished.", "", { click, openAction, revealAction } },
    };
    for (const Case& c : cases) {
        endInQueue(c.error, c.title);
        ASSERT_FALSE(desktop->shown.isEmpty());
        const Platform::DesktopNotification& shown = desktop->shown.last();
        EXPECT_EQ(shown.title, QString::fromUtf8(c.expectedTitle));
        EXPECT_EQ(shown.body, QString::fromUtf8(c.expectedBody));
        EXPECT_EQ(actionKeys(shown), c.expectedActions);
        // Index 0 is the click on the notice itself, so the first real button is at 1. value()
        // gives an empty action if there is none, which fails the comparison without reading past
        // the end.
        EXPECT_EQ(shown.actions.value(1).label,
            c.error ? QStringLiteral("Retry") : QStringLiteral("Open"));
    }
    EXPECT_EQ(desktop->shown.size(), cases.size());
}

// One ending of each kind, as the setting holds for success, error and cancelling alike.
TEST_F(Notifications, NothingIsPostedWhenTurnedOff)
{
    ZREnginePreferences::postsNotificationWhenDone.set(false);
    endInQueue(std::nullopt);
    endInQueue(ErrorType::HTTPError);
    endInQueue(ErrorType::Cancelled);
    EXPECT_TRUE(desktop->shown.isEmpty());
}

TEST_F(Notifications, SuccessNoticesOpenOrRevealTheFile)
{
    EndingDownload* download = endInQueue(std::nullopt);
    const QString path = download->fileURL().toLocalFile();

    // A plain click does the same as the reveal button, hence the path twice. Only the Open button
    // opens the file.
    ASSERT_TRUE(desktop->fireAction(lastId(), Platform::DesktopNotifications::defaultActionKey()));
    ASSERT_TRUE(desktop->fireAction(lastId(), revealAction));
    EXPECT_EQ(workspace->revealedPaths, QStringList({ path, path }));
    EXPECT_TRUE(workspace->openedUrls.isEmpty());

    ASSERT_TRUE(desktop->fireAction(lastId(), openAction));
    EXPECT_EQ(workspace->openedUrls, QList<QUrl>({ QUrl::fromLocalFile(path) }));
    EXPECT_EQ(workspace->revealedPaths.size(), 2);
}

TEST_F(Notifications, RetryRestartsAFailedDownloadStillInTheQueue)
{
    // For a failed download a plain click means retry. It restarts the download in place, so the
    // engine gets no link and nothing is revealed.
    for (const QString& answer : { retryAction, Platform::DesktopNotifications::defaultActionKey() }) {
        EndingDownload* download = endInQueue(ErrorType::HTTPError);
        ASSERT_TRUE(desktop->fireAction(lastId(), answer));
        EXPECT_EQ(download->state(), State::Downloading) << answer.toStdString();
    }
    EXPECT_TRUE(engine->processedLinks().isEmpty());
    EXPECT_TRUE(workspace->revealedPaths.isEmpty());
}

TEST_F(Notifications, RetryLeavesADownloadThatNoLongerFailedAlone)
{
    EndingDownload* download = endInQueue(ErrorType::HTTPError);
    const quint32 id = lastId();
    // The notice is still there although the download already runs again, so the late answer must
    // change nothing.
    download->restart();
    ASSERT_TRUE(desktop->fireAction(id, retryAction));
    EXPECT_EQ(download->state(), State::Downloading);

    // Now it has ended well and no new notice was scheduled, so the old one offers a retry that no
    // longer applies. Restarting would throw away a finished download.
    download->end();
    ASSERT_TRUE(desktop->fireAction(id, retryAction));
    spin(50);
    EXPECT_EQ(download->state(), State::Finished);
    EXPECT_TRUE(engine->processedLinks().isEmpty());
}

TEST_F(Notifications, RetryTakesTheLinkInAgainOnceTheDownloadIsGone)
{
    EndingDownload* download = endInQueue(ErrorType::HTTPError);
    // The link is copied before the removal, after which the download must not be touched.
    const QUrl link = download->url();
    ZRDownloadsController::shared().removeDownloaders({ download });

    ASSERT_TRUE(desktop->fireAction(lastId(), retryAction));
    spin(50);
    // The batches are joined, so the test does not depend on how links are grouped, only on this
    // one being taken in exactly once.
    QList<QUrl> taken;
    for (const QList<QUrl>& batch : engine->processedLinks())
        taken.append(batch);
    EXPECT_EQ(taken, QList<QUrl>({ link }));
}

// The second ending replaces the first notice under the same id, so two were posted but one is
// showing.
TEST_F(Notifications, TwoEndingsOfOneDownloadLeaveOneNotice)
{
    EndingDownload* download = endInQueue(ErrorType::HTTPError);
    const quint32 id = lastId();
    download->restart();
    download->end();
    delegate->scheduleNotification(download);

    ASSERT_EQ(desktop->shown.size(), 2);
    const std::optional<Platform::DesktopNotification> showing = desktop->showing(id);
    ASSERT_TRUE(showing.has_value());
    EXPECT_EQ(showing->title, QStringLiteral("Download finished."));
    // The answer belongs to the newest notice: a reveal, no retry.
    ASSERT_TRUE(desktop->fireAction(id, Platform::DesktopNotifications::defaultActionKey()));
    EXPECT_EQ(workspace->revealedPaths, QStringList({ download->fileURL().toLocalFile() }));
    EXPECT_EQ(download->state(), State::Finished);
}

TEST_F(Notifications, DownloadNoticesWaitWhileTheApplicationIsInFront)
{
    EndingDownload* download = endInQueue(ErrorType::HTTPError);
    const quint32 id = lastId();

    // A visible, active window is what puts the application in front. The failure notice above was
    // posted before that.
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);

    download->restart();
    download->end();
    delegate->scheduleNotification(download);
    // Still the one notice from before: the second ending posted nothing.
    EXPECT_EQ(desktop->shown.size(), 1);
    // The outdated failure notice does not stay behind.
    EXPECT_EQ(desktop->closed, QList<quint32>({ id }));
    EXPECT_FALSE(desktop->showing(id).has_value());

    // The delegate tells notices apart by their data: one with a download's link is held back in
    // front, one without it is shown.
    EXPECT_FALSE(delegate->userNotificationCenterShouldPresent({ { QStringLiteral("com.maroveld.Trovik.url"), QStringLiteral("http://127.0.0.1:9/x") } }));
    EXPECT_TRUE(delegate->userNotificationCenterShouldPresent({}));
}

TEST_F(Notifications, ADesktopWithoutNotificationsIsLogged)
{
    // Switched off after the setup, so it is the posting itself that fails. The ending must still
    // go through, leaving a line in the log.
    desktop->available = false;
    ZRLogCapture log;
    endInQueue(std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not schedule notification: ")));
}

TEST_F(Notifications, AnswersToForeignNoticesDoNothing)
{
    // A notice of someone else's category, with none of the download entries.
    ZRNotificationRequest request;
    request.identifier = QStringLiteral("elsewhere");
    request.title = QStringLiteral("Something");
    request.categoryIdentifier = QStringLiteral("com.maroveld.Trovik.download.success");
    // An empty result means that no error came back, so the notice is up and can be answered
    // below.
    ASSERT_FALSE(ZRDownloadNotificationCenter::current().add(request).has_value());
    // The category is the one for finished downloads, but the entries with link and file are
    // missing, so neither answer has anything to act on.
    ASSERT_TRUE(desktop->fireAction(lastId(), openAction));
    ASSERT_TRUE(desktop->fireAction(lastId(), retryAction));
    spin(20);
    EXPECT_TRUE(workspace->openedUrls.isEmpty());
    EXPECT_TRUE(workspace->revealedPaths.isEmpty());
    EXPECT_TRUE(engine->processedLinks().isEmpty());
}

TEST_F(Notifications, TheMainWindowPostsForEveryDownloadThatEnds)
{
    ScriptedAlertPresenter::install();
    // Loading the main window connects it to the queue. This test never calls
    // scheduleNotification(), so the notice can come only from there.
    delegate->awakeFromNib();
    auto* download = new EndingDownload(QStringLiteral("Wired"));
    ZRDownloadsController::shared().addDownloaders({ download });
    download->end(ErrorType::HTTPError);
    // The notice may arrive after end() has returned, so the test waits up to two seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop->shown.isEmpty(); }, 2000));
    EXPECT_EQ(desktop->shown.first().title, QStringLiteral("Download failed."));
    EXPECT_EQ(desktop->shown.first().body, QStringLiteral("Wired"));
}

TEST_F(Notifications, TheUpdateNoticesInstallActionLooksForTheUpdate)
{
    QSignalSpy checks(&HVUpdateProvider::shared(), &HVUpdateProvider::updateCheckFinished);
    delegate->userNotificationCenterDidReceive(HVUpdateProvider::updateNotificationInstallActionIdentifier, {});
    // wait() counts only signals that arrive while it runs, so the check has to finish after the
    // call above has returned.
    EXPECT_TRUE(checks.wait(2000));
    EXPECT_TRUE(workspace->revealedPaths.isEmpty());
}
