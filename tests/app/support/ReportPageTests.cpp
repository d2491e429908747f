#include "LoopbackHttpServer.h"
#include "ScriptedAlertPresenter.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "ui/main_window/ZRMainWindowQueueManager.h"
#include "ui/main_window/ZRMainWindowQueueServices.h"
#include "ui/support/PTSupportDialogWindowController+Trovik.h"
#include "ui/support/ZRURLReportingController.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// The page with its address field in reach, as a user would fill it.
class ReportPage : public ZRURLReportingController {
public:
    QLineEdit* emailField() const { return _emailField; }
    QPlainTextEdit* messageView() const { return _messageTextView; }
};

class RequestSupport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ZRURLReportingController::supportServer.set(server.url(QString()).toString());
        dialog.setSupportControllers({ new PTReportSendingViewController, page });
    }
    void TearDown() override
    {
        dialog.close();
        ZRURLReportingController::supportServer.set(ZRURLReportingController::supportServer.defaultValue());
    }

    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    LoopbackHttpServer server;
    PTSupportDialogWindowController& dialog = PTSupportDialogWindowController::shared();
    ReportPage* page = new ReportPage;
};
} // namespace

TEST_F(RequestSupport, TheLinkGoesIntoTheLinkFieldAndTheMessageMayBeSentAsItIs)
{
    const QList<QUrl> links { QUrl(QStringLiteral("https://video.example.com/watch?v=1")),
        QUrl(QStringLiteral("https://video.example.com/watch?v=2")) };
    page->urlField()->setText(QStringLiteral("https://old.example.com/left-over"));
    ZRMainWindowQueueServices().showSupportDialog(links.first(), ZRMainWindowQueueManager::supportRequestMessage(links));

    EXPECT_TRUE(dialog.window()->isVisible());
    EXPECT_EQ(dialog.currentController(), page);
    EXPECT_EQ(page->urlField()->text(), QStringLiteral("https://video.example.com/watch?v=1"));
    EXPECT_FALSE(page->messageView()->toPlainText().contains(QStringLiteral("watch?v=1"))) << "the first link is in its own field";
    EXPECT_TRUE(page->messageView()->toPlainText().contains(QStringLiteral("watch?v=2")));
    EXPECT_TRUE(page->allowsSendingUnmodifiedMessage());

    const QMap<QString, QString> fields = page->reportFields();
    EXPECT_EQ(fields.value(QStringLiteral("url")), QStringLiteral("https://video.example.com/watch?v=1"));
    EXPECT_EQ(fields.value(QStringLiteral("message")), ZRMainWindowQueueManager::supportRequestMessage(links));
    EXPECT_EQ(fields.value(QStringLiteral("type")), QStringLiteral("URL Request")) << "no extractor knows the link";
    EXPECT_EQ(fields.value(QStringLiteral("error")), QStringLiteral("unknown"));
    EXPECT_EQ(fields.value(QStringLiteral("app_name")), QStringLiteral("Trovik 4"));

    // Sent unchanged, with only an address added.
    server.serveBytes(QStringLiteral("/support/report/trovik_url/"), "ok", "text/plain");
    page->emailField()->setText(QStringLiteral("someone@example.com"));
    QSignalSpy sent(page, &PTReportSendingViewController::reportSent);
    page->sendButton->click();
    ASSERT_TRUE(sent.wait(5000));
    EXPECT_TRUE(alerts.asked().isEmpty());
    EXPECT_EQ(server.requests(QStringLiteral("/support/report/trovik_url/")).size(), 1);
}

TEST_F(RequestSupport, ALinkFieldWithoutAWebLinkIsNotSent)
{
    showDialog(dialog, QUrl(QStringLiteral("https://video.example.com/watch")), QStringLiteral("Hello"));
    page->emailField()->setText(QStringLiteral("someone@example.com"));
    for (const char* entered : { "", "file:///etc/passwd", "not a link" }) {
        page->urlField()->setText(QString::fromLatin1(entered));
        const qsizetype before = alerts.asked().size();
        page->sendButton->click();
        ASSERT_EQ(alerts.asked().size(), before + 1) << entered;
        EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("Please enter the link of the page that does not download.")) << entered;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}
