#include "LoopbackHttpServer.h"
#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"

#include "PlomtideUI/PTFileAttachmentView.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRApplicationPreferences.h"
#include "ZRMakerWebPages.h"
#include "ZRCoreUI/ZRTextPopover.h"
#include "ui/main_window/ZRMainWindowQueueManager.h"
#include "ui/main_window/ZRMainWindowQueueServices.h"
#include "ui/support/PTSupportDialogWindowController+Trovik.h"
#include "ui/support/ZRURLReportingController.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The page with its address and message in reach, as a user would fill them.
class ReportPage : public ZRURLReportingController {
public:
    QLineEdit* emailField() const { return _emailField; }
    PTFileDroppingTextView* messageView() const { return _messageTextView; }
    QLabel* messageLabel() const { return _messageLabel; }
};

class FailedDownload : public ZRDownloader {
public:
    FailedDownload(const QUrl& url, const std::optional<ZRError>& error)
        : ZRDownloader(url, {})
    {
        if (error)
            finish(*error);
    }
    QString downloaderClassName() const override { return QStringLiteral("ZRPageDownloader"); }

protected:
    void beginTransfer() override {}
    void suspendTransfer() override {}
};

const QString reportPath = QStringLiteral("/support/report/trovik_url/");
const QString suspensionPath = QStringLiteral("/support/report/trovik_url/suspended.json");

QMap<QString, QString> decodedForm(const QByteArray& body)
{
    QMap<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields.insert(QUrl::fromPercentEncoding(pair.left(equals)), QUrl::fromPercentEncoding(pair.mid(equals + 1)));
    }
    return fields;
}

// The text of the popover showing now, empty without one.
QString shownPopoverText()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* popover = qobject_cast<ZRTextPopover*>(widget); popover && popover->isVisible())
            return popover->text();
    return {};
}

void closePopovers()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* popover = qobject_cast<ZRTextPopover*>(widget))
            popover->close();
}

class ReportForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.serveBytes(reportPath, "ok", "text/plain");
        ZRURLReportingController::supportServer.set(server.url(QString()).toString());
        HVUpdateProvider::feedURLPreference.set(QString());
        dialog.setSupportControllers({ page, new PTReportSendingViewController });
    }
    void TearDown() override
    {
        closePopovers();
        dialog.close();
        ZRURLReportingController::supportServer.set(ZRURLReportingController::supportServer.defaultValue());
        HVUpdateProvider::feedURLPreference.set(QString());
    }

    // The link as typed: the last key press is the edit the page hears about.
    void type(const QString& link)
    {
        page->urlField()->setText(link.chopped(1));
        QTest::keyClick(page->urlField(), link.back().toLatin1());
    }
    void answerLogin(int item)
    {
        page->accountRequiredPopUpButton()->setCurrentIndex(item);
        Q_EMIT page->accountRequiredPopUpButton()->activated(item);
    }
    // A form ready to go but for the link.
    void fillIn(const QString& link, const QString& message = QStringLiteral("It stops at 50 %."))
    {
        closePopovers();
        type(link);
        answerLogin(1);
        page->emailField()->setText(QStringLiteral("someone@example.com"));
        page->messageView()->setPlainText(message);
    }
    // Sends and answers whether a report reached the server. The checks that refuse a report
    // do so at once, so a short wait tells a refusal.
    bool sendReaches(int waitMs = 10000)
    {
        const qsizetype before = server.requests(reportPath).size();
        // Showing the page checks for updates first, and a report under way holds the button.
        if (!QTest::qWaitFor([&] { return page->sendButton->isEnabled(); }, 10000))
            return false;
        page->sendButton->click();
        const bool reached = QTest::qWaitFor([&] { return server.requests(reportPath).size() > before; }, waitMs);
        return QTest::qWaitFor([&] { return !page->isSending(); }, 10000) && reached;
    }
    QMap<QString, QString> lastPost() const { return decodedForm(server.requests(reportPath).constLast().body); }

    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    RecordingWorkspace* workspace = RecordingWorkspace::install();
    LoopbackHttpServer server;
    PTSupportDialogWindowController& dialog = PTSupportDialogWindowController::shared();
    ReportPage* page = new ReportPage;
};
} // namespace

TEST_F(ReportForm, PostsExactlyTheFormKeysWithEveryCharacterIntact)
{
    const QString message = QStringLiteral("1+1 is 2, a/b and a&b=c stay as they are; 100% ünïcode");
    fillIn(QStringLiteral("https://keys.example.com/watch?v=1&t=2"), message);
    answerLogin(2);
    closePopovers();
    const QString summary = ZRApplicationPreferences::shortenedLogString(); // before the address is remembered
    ASSERT_TRUE(sendReaches());
    const LoopbackHttpServer::Request request = server.requests(reportPath).constLast();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(request.body.contains('+')) << "a blank or plus is never left for the server to guess";

    QMap<QString, QString> fields = decodedForm(request.body);
    EXPECT_EQ(fields.keys(), (QStringList { "app_name", "app_version", "email", "error", "message", "os_version", "type", "url" }));
    EXPECT_EQ(fields.value("message").toStdString(),
        (message + QStringLiteral("\n\n====================\nLogin Required: true\n") + summary)
            .toStdString());
    EXPECT_EQ(fields.value("url"), QStringLiteral("https://keys.example.com/watch?v=1&t=2"));
    EXPECT_EQ(fields.value("app_name"), QStringLiteral("Trovik 4"));
    EXPECT_EQ(fields.value("email"), QStringLiteral("someone@example.com"));

    // With a file dropped on the message, its bytes come along in Base64 under its name.
    QTemporaryDir folder;
    const QByteArray bytes("a+b/c a&b=c\0\xff", 14);
    QFile file(folder.filePath(QStringLiteral("trace a&b=c.log")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    fillIn(QStringLiteral("https://attached.example.com/video/7"));
    Q_EMIT page->messageView()->didReceiveDropOfFile(QUrl::fromLocalFile(file.fileName()));
    ASSERT_TRUE(sendReaches());
    fields = lastPost();
    EXPECT_EQ(fields.keys(), (QStringList { "app_name", "app_version", "attachment", "attachment_name", "email", "error", "message",
                                 "os_version", "type", "url" }));
    EXPECT_EQ(QByteArray::fromBase64(fields.value("attachment").toLatin1()), bytes);
    EXPECT_EQ(fields.value("attachment_name"), QStringLiteral("trace a&b=c.log"));
    EXPECT_TRUE(fields.value("message").contains(QStringLiteral("\nLogin Required: false\n")));
}

TEST_F(ReportForm, ReportTypeAndErrorTextFollowTheLinkAndTheFailure)
{
    dialog.showWindow(&ZRURLReportingController::staticMetaObject, QString(), true);
    type(QStringLiteral("https://type.example.com/watch?v=1"));
    EXPECT_TRUE(page->errorTypeContainerView()->isHidden()) << "no extractor knows the link";
    EXPECT_EQ(page->reportFields().value("type"), QStringLiteral("URL Request"));
    EXPECT_EQ(page->reportFields().value("error"), QStringLiteral("unknown"));

    type(QStringLiteral("  https://type.example.com/media/clip.mp4 "));
    EXPECT_EQ(page->urlField()->text(), QStringLiteral("https://type.example.com/media/clip.mp4")) << "trimmed as typed";
    EXPECT_FALSE(page->errorTypeContainerView()->isHidden());
    EXPECT_EQ(page->reportFields().value("type"), QStringLiteral("URL Report"));
    EXPECT_EQ(page->reportFields().value("error"), QStringLiteral("unknown [HTTPDirectDownloader]"));
    ASSERT_EQ(alerts.asked().size(), 1) << "a direct file link is questioned once";
    EXPECT_TRUE(alerts.lastAlert().messageText.startsWith(QStringLiteral("This link leads directly to some download.")));
    type(QStringLiteral("https://type.example.com/media/clip2.mp4"));
    EXPECT_EQ(alerts.asked().size(), 1);

    page->errorTypePopUpButton()->setCurrentIndex(page->errorTypePopUpButton()->findData(int(ZRError::ErrorType::NotFound)));
    EXPECT_EQ(page->reportFields().value("error"), QStringLiteral("notFound [HTTPDirectDownloader]"));

    // A failure in the queue for the typed link is what the report is about.
    auto* failed = new FailedDownload(QUrl(QStringLiteral("https://type.example.com/media/failed.mp4")),
        ZRError(ZRError::ErrorType::HTTPError, QStringLiteral("403"), QStringLiteral("Forbidden by the CDN")));
    ZRDownloadsController::shared().addDownloaders({ failed });
    type(QStringLiteral("https://type.example.com/media/failed.mp4"));
    EXPECT_EQ(page->errorTypePopUpButton()->currentData().toInt(), int(ZRError::ErrorType::HTTPError));
    EXPECT_EQ(page->reportFields().value("error"),
        QStringLiteral("httpError - 403 [HTTPDirectDownloader]\nAdditional Debug Information: Forbidden by the CDN"));
    ZRDownloadsController::shared().removeDownloaders({ failed });
}

TEST_F(ReportForm, FillsTheFormFromAFailedDownload)
{
    ZRError error(ZRError::ErrorType::NotFound, QStringLiteral("Gone"), QStringLiteral("HTTP 410 from the origin"));
    FailedDownload download(QUrl(QStringLiteral("https://fill.example.com/")), error);
    reportDownloader(dialog, download);
    EXPECT_EQ(dialog.currentController(), page);
    EXPECT_FALSE(page->urlField()->isEnabled());
    EXPECT_FALSE(page->errorTypePopUpButton()->isEnabled());
    EXPECT_EQ(page->urlField()->text(), QStringLiteral("https://fill.example.com/"));
    EXPECT_EQ(page->errorTypePopUpButton()->currentData().toInt(), int(ZRError::ErrorType::NotFound));
    EXPECT_EQ(page->messageView()->toPlainText(),
        QStringLiteral("Hello,\n\nthis link seems to have failed. Trovik reports that 'notFound - Gone\n\nHTTP 410 from the origin'. "
                       "Please, try to fix it.\n\nBest regards,\n\n"));
    EXPECT_EQ(page->reportFields().value("error"),
        QStringLiteral("notFound - Gone [ZRPageDownloader]\nAdditional Debug Information: HTTP 410 from the origin"));

    error.messageBelongsInReport = false;
    FailedDownload referred(QUrl(QStringLiteral("https://fill.example.com/v.m3u8")), error);
    referred.setRefererURL(QUrl(QStringLiteral("https://fill.example.com/page")));
    reportDownloader(dialog, referred);
    EXPECT_EQ(page->messageView()->toPlainText(),
        QStringLiteral("Hello,\n\nthis link seems to have failed. Trovik reports that 'notFound\n\nHTTP 410 from the origin'. This link "
                       "was referred from https://fill.example.com/page Please, try to fix it.\n\nBest regards,\n\n"));

    FailedDownload unfailed(QUrl(QStringLiteral("https://fill.example.com/ok")), std::nullopt);
    reportDownloader(dialog, unfailed);
    EXPECT_TRUE(page->messageView()->toPlainText().contains(QStringLiteral("reports that 'none'. Please")));
    EXPECT_EQ(page->errorTypePopUpButton()->currentIndex(), 0);

    // A front page filled from a failed download may be reported; the one the user types may not.
    reportDownloader(dialog, download);
    answerLogin(1);
    page->emailField()->setText(QStringLiteral("someone@example.com"));
    EXPECT_TRUE(sendReaches());
    EXPECT_TRUE(shownPopoverText().isEmpty());
}

TEST_F(ReportForm, ProtectedSitesAreRefusedMoreBluntlyEachTime)
{
    const struct {
        const char* link;
        bool isProtected;
    } hosts[] = {
        { "https://www.netflix.com/title/1", true },
        { "https://notnetflix.com/title/1", true }, // a plain suffix
        { "https://WWW.NETFLIX.COM/title/1", false }, // letter case as written
        { "https://netflix.com.example.org/title/1", false },
    };
    for (const auto& host : hosts) {
        page->clear();
        const qsizetype before = alerts.asked().size();
        type(QString::fromLatin1(host.link));
        EXPECT_EQ(alerts.asked().size(), before + (host.isProtected ? 1 : 0)) << host.link;
    }

    page->clear();
    const qsizetype start = alerts.asked().size();
    type(QStringLiteral("https://www.netflix.com/title/12"));
    type(QStringLiteral("https://www.netflix.com/title/123"));
    fillIn(QStringLiteral("https://www.netflix.com/title/1234"));
    alerts.answer(ZRAlertSecondButtonReturn);
    page->sendButton->click(); // stops at the protection and counts
    const QList<ScriptedAlertPresenter::Asked> asked = alerts.asked().mid(start);
    ASSERT_EQ(asked.size(), 4);
    const QString polite = QStringLiteral("This website is known to encrypt their content using DRM protection that cannot be decrypted.");
    const QString blunt = QStringLiteral("Oh, come on! What's the point of reporting something that is known not to work?!");
    EXPECT_EQ(asked[0].alert.messageText, polite);
    EXPECT_EQ(asked[1].alert.messageText, polite);
    EXPECT_EQ(asked[2].alert.messageText, blunt);
    EXPECT_EQ(asked[3].alert.messageText, blunt);
    EXPECT_EQ(asked[3].alert.buttons, (QStringList { "OK", "More Information..." }));
    EXPECT_EQ(workspace->openedUrls, QList<QUrl> { QUrl(ZRMakerWebPages::drmArticle.get()) }) << "the second button opens the article";
    EXPECT_TRUE(server.requests(reportPath).isEmpty());

    page->clear();
    type(QStringLiteral("https://www.netflix.com/title/1"));
    EXPECT_EQ(alerts.lastAlert().messageText, polite) << "a new form counts from the start";
}

TEST_F(ReportForm, SuspendedSitesComeFromTheListAndAMalformedListKeepsThePrevious)
{
    server.serveBytes(suspensionPath, R"({"hosts": ["suspended.example.org"]})", "application/json");
    page->fetchSuspensionList();
    ASSERT_TRUE(QTest::qWaitFor([] { return !ZRURLReportingController::suspendedHostsReporting().isEmpty(); }, 10000));

    const struct {
        const char* link;
        bool suspended;
    } cases[] = {
        { "https://suspended.example.org/v/1", true },
        { "https://www.suspended.example.org/v/1", true },
        { "https://www.SUSPENDED.Example.org/v/1", true },
        { "https://WWW.suspended.example.org/v/1", false }, // the prefix goes only in lower case
        { "https://video.suspended.example.org/v/1", false },
    };
    for (const auto& entry : cases) {
        fillIn(QString::fromLatin1(entry.link));
        const qsizetype before = alerts.asked().size();
        EXPECT_EQ(sendReaches(entry.suspended ? 300 : 10000), !entry.suspended) << entry.link;
        if (entry.suspended) {
            ASSERT_EQ(alerts.asked().size(), before + 1) << entry.link;
            EXPECT_EQ(alerts.lastAlert().messageText,
                QStringLiteral("We are currently aware of issues with %1 support and are actively working on a fix.")
                    .arg(QString::fromLatin1(entry.link).section('/', 2, 2))) << "the host as typed";
        }
    }

    for (const QByteArray& malformed : { QByteArray(R"({"hosts": "suspended.example.org"})"), QByteArray(R"({"sites": []})"),
             QByteArray(R"({"hosts": ["a", 1]})"), QByteArray("not json") }) {
        server.serveBytes(suspensionPath, malformed, "application/json");
        const qsizetype requests = server.requests(suspensionPath).size();
        page->fetchSuspensionList();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests(suspensionPath).size() > requests; }, 10000));
        QTest::qWait(100);
        EXPECT_EQ(ZRURLReportingController::suspendedHostsReporting(), QStringList { "suspended.example.org" }) << malformed.constData();
    }
}

TEST_F(ReportForm, FrontPagesAndRepeatedReportsAreRefusedBesideTheLinkField)
{
    const QString frontPage = QStringLiteral("Please, enter a link that leads to a particular video.");
    const struct {
        const char* link;
        const char* refusal; // the start of the popover's text; empty when the report goes out
    } cases[] = {
        { "https://front.example.com", "Please, enter a link that leads to a particular video." },
        { "https://front.example.com/", "Please, enter a link that leads to a particular video." },
        { "https://front.example.com/?lang=en", "Please, enter a link that leads to a particular video." },
        { "https://front.example.com/#/video/1", "" },
        { "not a link", "The entered link isn't valid." },
        { "front.example.com/video", "The entered link isn't valid." },
    };
    for (const auto& entry : cases) {
        fillIn(QString::fromLatin1(entry.link));
        EXPECT_EQ(sendReaches(*entry.refusal ? 300 : 10000), !*entry.refusal) << entry.link;
        if (*entry.refusal)
            EXPECT_TRUE(shownPopoverText().startsWith(QString::fromLatin1(entry.refusal))) << entry.link;
        else
            EXPECT_TRUE(shownPopoverText().isEmpty()) << entry.link;
    }

    // One report per site after a success; a failed post leaves the site open.
    fillIn(QStringLiteral("https://front.example.com/video/2"));
    EXPECT_FALSE(sendReaches(300));
    EXPECT_EQ(server.requests(reportPath).size(), 1) << "only the link with a fragment went out";
    EXPECT_TRUE(shownPopoverText().startsWith(QStringLiteral("You have already sent a report for this site.\n\nPlease, only send one")));

    LoopbackHttpServer::Route refusing;
    refusing.status = 500;
    server.setRoute(reportPath, refusing);
    fillIn(QStringLiteral("https://again.example.com/video/1"));
    ASSERT_TRUE(sendReaches());
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.asked().size() > 0; }, 10000));
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("The message could not be sent."));
    server.serveBytes(reportPath, "ok", "text/plain");
    fillIn(QStringLiteral("https://again.example.com/video/1"));
    EXPECT_TRUE(sendReaches());
    EXPECT_TRUE(ZRURLReportingController::hostsOfSentReports().contains(QStringLiteral("again.example.com")));
}

TEST_F(ReportForm, AnAvailableOrUncheckableUpdateHoldsTheReportBack)
{
    HVUpdateProvider::shared().setCurrentVersion(QVersionNumber(4, 0));
    server.serveBytes(QStringLiteral("/feed.json"), R"({"version": "99.0", "url": "https://www.example.com/trovik"})", "application/json");
    HVUpdateProvider::feedURLPreference.set(server.url(QStringLiteral("/feed.json")).toString());
    const QString updateAvailable = QStringLiteral(
        "An update is available. Please update your copy of Trovik and try the download again before submitting a report.");

    dialog.showWindow(&ZRURLReportingController::staticMetaObject, QString(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.asked().isEmpty(); }, 10000)) << "showing the page checks";
    EXPECT_EQ(alerts.lastAlert().messageText, updateAvailable);

    // Unanswered login question: only the wobble, even with the update pending.
    const qsizetype before = alerts.asked().size();
    page->sendButton->setEnabled(true);
    page->sendButton->click();
    EXPECT_EQ(alerts.asked().size(), before);
    fillIn(QStringLiteral("https://update.example.com/video/1"));
    EXPECT_FALSE(sendReaches(300));
    EXPECT_EQ(alerts.asked().size(), before + 1);
    EXPECT_EQ(alerts.lastAlert().messageText, updateAvailable);
    EXPECT_EQ(alerts.lastAlert().buttons, (QStringList { "OK", "Update..." }));

    // A check that fails lets nothing through and asks again on the next send.
    LoopbackHttpServer::Route broken;
    broken.status = 500;
    server.setRoute(QStringLiteral("/feed.json"), broken);
    dialog.close();
    dialog.showWindow(&ZRURLReportingController::staticMetaObject, QString(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.asked().size() > before + 1; }, 10000));
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("Trovik cannot check if there are updates available."));
    EXPECT_FALSE(alerts.asked().constLast().asSheet);
    EXPECT_TRUE(page->sendButton->isEnabled());
    EXPECT_FALSE(sendReaches());
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("Trovik cannot check if there are updates available."));

    server.serveBytes(QStringLiteral("/feed.json"), R"({"version": "4.0", "url": "https://www.example.com/trovik"})", "application/json");
    EXPECT_TRUE(sendReaches()) << "the next send checks again and goes out";
}

TEST_F(ReportForm, TheMessageRowsAppearOnceTheLoginQuestionIsAnswered)
{
    dialog.showWindow(&ZRURLReportingController::staticMetaObject, QString(), true);
    page->clear();
    EXPECT_TRUE(page->messageLabel()->isHidden());
    EXPECT_TRUE(page->attachmentEnclosingView()->isHidden());
    answerLogin(1);
    EXPECT_FALSE(page->messageLabel()->isHidden());
    EXPECT_FALSE(page->messageView()->isHidden());
    EXPECT_FALSE(page->attachmentEnclosingView()->isHidden());
    EXPECT_TRUE(shownPopoverText().isEmpty());
    type(QStringLiteral("https://login.example.com/video/1"));
    answerLogin(2);
    EXPECT_TRUE(shownPopoverText().startsWith(QStringLiteral("Please note that we can only provide limited support")));
}

TEST_F(ReportForm, UnsupportedLinksOpenThePageWithTheirPreparedMessage)
{
    const QList<QUrl> links { QUrl(QStringLiteral("https://video.example.com/watch?v=1")),
        QUrl(QStringLiteral("https://video.example.com/watch?v=2")) };
    page->urlField()->setText(QStringLiteral("https://old.example.com/left-over"));
    ZRMainWindowQueueServices().showSupportDialog(links.first(), ZRMainWindowQueueManager::supportRequestMessage(links));

    EXPECT_TRUE(dialog.window()->isVisible());
    EXPECT_EQ(dialog.currentController(), page);
    EXPECT_EQ(page->urlField()->text(), QStringLiteral("https://video.example.com/watch?v=1"));
    EXPECT_TRUE(page->urlField()->isEnabled());
    EXPECT_TRUE(page->messageView()->toPlainText().contains(QStringLiteral("watch?v=2")));
    EXPECT_TRUE(page->allowsSendingUnmodifiedMessage());
    EXPECT_EQ(page->reportFields().value("type"), QStringLiteral("URL Request"));
}

TEST_F(ReportForm, RendersTheReportPageToAPicture)
{
    dialog.showWindow(&ZRURLReportingController::staticMetaObject, QString(), true);
    QWidget* window = dialog.window();
    window->resize(760, 600);
    type(QStringLiteral("https://picture.example.com/media/episode-12.mp4"));
    answerLogin(1);
    page->emailField()->setText(QStringLiteral("someone@example.com"));
    page->messageView()->setPlainText(QStringLiteral("The download stops at 50 % every time since yesterday."));
    closePopovers();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(400); // the rows fade in
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().toImage().save(folder + QStringLiteral("/report-page.png"), "PNG"));
    for (QWidget* row : { static_cast<QWidget*>(page->urlField()), static_cast<QWidget*>(page->errorTypePopUpButton()),
             static_cast<QWidget*>(page->accountRequiredPopUpButton()), static_cast<QWidget*>(page->messageView()),
             page->attachmentEnclosingView(), static_cast<QWidget*>(page->sendButton) })
        EXPECT_TRUE(row->isVisible() && row->width() > 0 && row->height() >= row->minimumSizeHint().height());
}
