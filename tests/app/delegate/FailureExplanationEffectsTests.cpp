/*
 * Follows a failed download through reportDownloaderFailure to its visible result: a restart,
 * logging switched on, the proxy settings, a web article or the support dialog's report page.
 * FailedDownload is finished from construction and only counts transfers, so a restart can be
 * observed without any network traffic. The fixture's report() scripts the alert's answer, reports
 * the failure and then runs queued events, because restarts happen later and not inside the call.
 * Errors without an explanation skip the alert and go straight to the report page.
 */
#include "app/DelegateTest.h"

#include "PlomtideUI/PTReportSendingViewController.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ZRMakerWebPages.h"
#include "ui/main_window/ZRMainWindow.h"
#include "ui/support/ZRURLReportingController.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {
// A download that ended with the error a test gives it and counts its restarts.
class FailedDownload : public ZRDownloader {
public:
    explicit FailedDownload(std::optional<ZRError> error)
        : ZRDownloader(QUrl(QStringLiteral("http://127.0.0.1:9/failed.mp4")), ZRDownloadQualities::empty())
    {
        // Ends the download inside the constructor, so it can be reported right away. Passing
        // std::nullopt gives a download that ended without an error.
        finish(error);
    }
    QString downloaderClassName() const override { return QStringLiteral("FailedDownload"); }
    int transfers = 0;

protected:
    // Never reports completion, so a restarted download stays in the Downloading state where the
    // tests can check it.
    void beginTransfer() override { ++transfers; }
    void suspendTransfer() override {}
};

class FailureExplanation : public DelegateTest {
protected:
    void SetUp() override
    {
        DelegateTest::SetUp();
        // The logging switch is global and one of the alert buttons turns it on, so it is reset
        // both before and after each test.
        ZRDebugLog::setLoggingEnabled(false);
        alerts = &ScriptedAlertPresenter::install();
        workspace = RecordingWorkspace::install();
        makeDelegate();
        delegate->awakeFromNib();
    }

    void TearDown() override
    {
        DelegateTest::TearDown();
        ZRDebugLog::setLoggingEnabled(false);
    }

    // Answers the explanation of `type` with `response` and lets queued work run.
    std::unique_ptr<FailedDownload> report(ZRError::ErrorType type, int response)
    {
        auto download = std::make_unique<FailedDownload>(ZRError { type, QStringLiteral("failed") });
        // Has to be scripted before the report, since the alert is shown and answered during that
        // call.
        alerts->answer(response);
        delegate->reportDownloaderFailure(download.get());
        // Taken before events run, to tell a restart made inside the call from a queued one.
        restartsBeforeEvents = download->transfers;
        QCoreApplication::processEvents();
        // The caller becomes the owner. If it ignores the result, the download is destroyed at the
        // end of that statement.
        return download;
    }

    ScriptedAlertPresenter* alerts = nullptr;
    RecordingWorkspace* workspace = nullptr;
    int restartsBeforeEvents = 0;
};
} // namespace

TEST_F(FailureExplanation, RetryButtonsRestartTheDownloadLaterAndOthersLeaveIt)
{
    struct Case {
        ZRError::ErrorType type;
        int response;
        bool restarted;
        bool loggingEnabled;
    };
    // The same button position means different things by type: the first button retries for the
    // two failure types, with logging for ConnectionFailure, but is a plain OK for
    // NeedsNewerSystem.
    const Case cases[] = {
        { ZRError::ErrorType::ConnectionFailure, ZRAlertFirstButtonReturn, true, true },
        { ZRError::ErrorType::ConnectionFailure, ZRAlertSecondButtonReturn, false, false },
        { ZRError::ErrorType::RetryableFailure, ZRAlertFirstButtonReturn, true, false },
        { ZRError::ErrorType::RetryableFailure, ZRAlertSecondButtonReturn, false, false },
        { ZRError::ErrorType::NeedsNewerSystem, ZRAlertFirstButtonReturn, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // The first row switches logging on, which would otherwise make later rows that expect it
        // off fail.
        ZRDebugLog::setLoggingEnabled(false);
        const std::unique_ptr<FailedDownload> download = report(c.type, c.response);
        // The restart must wait for the event loop; only after report() has processed events may
        // the count reach 1.
        EXPECT_EQ(restartsBeforeEvents, 0);
        EXPECT_EQ(download->transfers, c.restarted ? 1 : 0);
        EXPECT_EQ(download->state(), c.restarted ? ZRDownloader::State::Downloading : ZRDownloader::State::Finished);
        EXPECT_EQ(ZRDebugLog::isLoggingEnabled(), c.loggingEnabled);
    }
    EXPECT_EQ(alerts->asked().size(), 5);
    EXPECT_TRUE(workspace->openedUrls.isEmpty());
}

TEST_F(FailureExplanation, LoggingStaysOnWhenTheDownloadIsGoneBeforeItsRestart)
{
    auto download = std::make_unique<FailedDownload>(ZRError { ZRError::ErrorType::ConnectionFailure, {} });
    alerts->answer(ZRAlertFirstButtonReturn);
    delegate->reportDownloaderFailure(download.get());
    // Destroys the download while its restart is still queued. Processing events must then cope
    // with the missing object, and logging stays on because it does not depend on the restart.
    download.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ZRDebugLog::isLoggingEnabled());
}

TEST_F(FailureExplanation, WithAProxyTheSecondButtonOpensTheSettings)
{
    ZRDownloadCenter::ProxyConfiguration proxy;
    proxy.host = QStringLiteral("127.0.0.1");
    proxy.port = 3128;
    // Has to be stored before the failure is reported, because it decides which buttons the alert
    // gets. With a proxy the second button is Open Preferences instead of OK.
    ZREnginePreferences::setProxy(proxy);

    const auto download = report(ZRError::ErrorType::ConnectionFailure, ZRAlertSecondButtonReturn);
    EXPECT_EQ(alerts->lastAlert().buttons, QStringList({ QStringLiteral("OK"), QStringLiteral("Open Preferences") }));
    ZRPreferencePanesWindowController* settings = ZRPreferencePanesWindowController::shared();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    ASSERT_TRUE(settings->currentPane());
    // The window must open directly at the proxy pane, not at whichever pane comes first.
    EXPECT_EQ(settings->currentPane()->paneName(), QStringLiteral("Proxy Server"));
    EXPECT_TRUE(settings->currentPane()->shownStandInText().isEmpty()) << "the pane shows its own controls";
    EXPECT_EQ(download->transfers, 0);
}

TEST_F(FailureExplanation, ProtectedContentOffersTheArticle)
{
    report(ZRError::ErrorType::ProtectedContent, ZRAlertFirstButtonReturn);
    // The first button is OK and opens nothing, so the single address found after the second
    // report comes from More Information alone.
    EXPECT_TRUE(workspace->openedUrls.isEmpty());
    report(ZRError::ErrorType::ProtectedContent, ZRAlertSecondButtonReturn);
    EXPECT_EQ(workspace->openedUrls, QList<QUrl> { QUrl(ZRMakerWebPages::drmArticle.get()) });
}

TEST_F(FailureExplanation, AlertsAreSheetsOnlyWhileTheMainWindowIsVisible)
{
    report(ZRError::ErrorType::RetryableFailure, ZRAlertSecondButtonReturn);
    // The first report ran before the window was shown and gave a free-standing alert; from here
    // the same failure must attach to the window as a sheet.
    delegate->mainWindow()->show();
    report(ZRError::ErrorType::RetryableFailure, ZRAlertSecondButtonReturn);
    ASSERT_EQ(alerts->asked().size(), 2);
    EXPECT_FALSE(alerts->asked()[0].asSheet);
    EXPECT_TRUE(alerts->asked()[1].asSheet);
    delegate->mainWindow()->hide();
}

TEST_F(FailureExplanation, OtherErrorsOpenTheReportPageWithoutAnAlert)
{
    PTSupportDialogWindowController& dialog = PTSupportDialogWindowController::shared();
    auto* page = new ZRURLReportingController;
    dialog.setSupportControllers({ new PTReportSendingViewController, page });
    for (const ZRError::ErrorType type : { ZRError::ErrorType::DestinationUnavailable, ZRError::ErrorType::Cancelled,
             ZRError::ErrorType::Interrupted, ZRError::ErrorType::NeedsUserGuidedExtraction }) {
        SCOPED_TRACE(int(type));
        // Closed in each round, so finding the dialog visible proves that this error opened it and
        // not the previous one.
        dialog.close();
        auto download = std::make_unique<FailedDownload>(ZRError { type, QStringLiteral("why") });
        delegate->reportDownloaderFailure(download.get());
        ASSERT_TRUE(dialog.window());
        EXPECT_TRUE(dialog.window()->isVisible());
        EXPECT_EQ(dialog.currentController(), page);
        EXPECT_EQ(page->urlField()->text(), download->url().toString());
        EXPECT_TRUE(page->allowsSendingUnmodifiedMessage());
        // The error field joins the type's name, the error's own text and the downloader class, so
        // each value here ends in " - why [FailedDownload]".
        EXPECT_EQ(page->reportFields().value(QStringLiteral("error")),
            QStringLiteral("%1 - why [%2]").arg(ZRError::name(type), download->downloaderClassName()));
        EXPECT_EQ(download->transfers, 0);
    }
    // No explanation; the report page itself asks once for the page behind a direct file link.
    EXPECT_EQ(alerts->askedMessages().size(), 4);
    for (const QString& message : alerts->askedMessages())
        EXPECT_TRUE(message.startsWith(QStringLiteral("This link leads directly to some download."))) << message.toStdString();
    dialog.close();
}

TEST_F(FailureExplanation, ADownloadWithoutAnErrorIsNotExplained)
{
    FailedDownload finished(std::nullopt);
    delegate->reportDownloaderFailure(&finished);
    // A null download must be ignored just like one without an error: no alert and no report page.
    delegate->reportDownloaderFailure(nullptr);
    EXPECT_TRUE(alerts->asked().isEmpty());
    const QWidget* dialog = PTSupportDialogWindowController::shared().window();
    // The dialog's window may not exist yet, so a null pointer counts as not visible.
    EXPECT_FALSE(dialog && dialog->isVisible());
}
