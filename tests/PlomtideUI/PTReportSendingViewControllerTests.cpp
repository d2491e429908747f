/*
 * Checks the page that sends a report: it validates the message and the address, then posts the
 * fields as a web form. sendContent() gives its result later through a callback, which
 * sendAndWait() turns into a return value. A successful send stores the address and the date in
 * PTPreferences, where a new page finds the address, while a failed one must not store it.
 * Requests go to a server on the local machine and alerts to a scripted presenter.
 */
#include "PlomtideUI/PTPreferences.h"
#include "PlomtideUI/PTReportSendingViewController.h"

#include "ScriptedAlertPresenter.h"
#include "LoopbackHttpServer.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {
// Gives the tests access to the input widgets, which the base class shares with its subclasses.
class Page : public PTReportSendingViewController {
public:
    void setEmail(const QString& text) { _emailField->setText(text); }
    void setMessage(const QString& text) { _messageTextView->setPlainText(text); }
};

// No value means that no callback came within 10 seconds, so a send that hangs cannot pass for one
// that reported failure.
std::optional<bool> sendAndWait(Page& page, const QMap<QString, QString>& fields, const QUrl& url)
{
    std::optional<bool> outcome;
    page.sendContent(fields, url, [&](bool success) { outcome = success; });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10'000))
        return std::nullopt;
    return outcome;
}
} // namespace

TEST(PTReportSendingViewController, ValidatesTheMessage)
{
    // A message equal to the prepared text is refused unless allowsUnmodified is set, and an added
    // line break does not make it different. The flag lifts only that rule: an empty or blank
    // message is refused even with it.
    const struct {
        const char* message;
        bool allowsUnmodified;
        bool expected;
    } cases[] = {
        { "", true, false },
        { "  \n ", true, false },
        { "Hello, please add this site.", false, false }, // the prepared text unchanged
        { "Hello, please add this site.\n", false, false },
        { "Hello, please add this site.", true, true },
        { "Hello, please add this site. It fails since Monday.", false, true },
    };
    for (const auto& entry : cases) {
        Page page;
        page.setInitialMessage(QStringLiteral("Hello, please add this site."));
        page.setAllowsSendingUnmodifiedMessage(entry.allowsUnmodified);
        page.setMessage(QString::fromUtf8(entry.message));
        // A new presenter for each row, so the count below covers this one check.
        ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
        EXPECT_EQ(page.checkMessage(), entry.expected) << entry.message;
        // A refusal shows exactly one alert and an accepted message shows none.
        EXPECT_EQ(alerts.asked().size(), entry.expected ? 0 : 1) << entry.message;
    }
}

TEST(PTReportSendingViewController, ValidatesTheEmailAddress)
{
    ScriptedAlertPresenter::install();
    // Spaces around the address are tolerated but not inside it. A domain without a dot, such as
    // localhost, and a second @ are both refused.
    const struct {
        const char* email;
        bool expected;
    } cases[] = {
        { "user@example.com", true }, { " user@mail.example.org ", true }, { "", false },
        { "user", false }, { "user@localhost", false }, { "a b@example.com", false }, { "a@b@example.com", false },
    };
    for (const auto& entry : cases) {
        Page page;
        page.setEmail(QString::fromUtf8(entry.email));
        EXPECT_EQ(page.checkEmail(), entry.expected) << entry.email;
    }
}

TEST(PTReportSendingViewController, PostsTheFieldsAndRemembersTheAddress)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.serveBytes(QStringLiteral("/report"), "ok", "text/plain");
    Page page;

    // The message contains &, = and %, which have a meaning of their own in form encoding.
    const QMap<QString, QString> fields { { QStringLiteral("email"), QStringLiteral("user@example.com") },
        { QStringLiteral("message"), QStringLiteral("Fails & stops = 100%") } };
    EXPECT_EQ(sendAndWait(page, fields, server.url(QStringLiteral("/report"))), std::optional(true));

    const QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/report"));
    // Exactly one request, with no repeat, and the indexing below depends on it.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(PTPreferences::lastEmailAddressUsed.get(), std::optional(QStringLiteral("user@example.com")));
    ASSERT_TRUE(PTPreferences::lastReportSentDate().has_value());
    EXPECT_LE(PTPreferences::lastReportSentDate()->secsTo(QDateTime::currentDateTimeUtc()), 60);
    EXPECT_FALSE(page.isSending());

    // A new page starts with the remembered address.
    EXPECT_EQ(Page().findChild<QLineEdit*>()->text(), QStringLiteral("user@example.com"));
}

TEST(PTReportSendingViewController, AFailedOrUnsafeSendIsReportedAsFailure)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    // The server does answer here, but with an error status, so a completed reply alone is not
    // success.
    LoopbackHttpServer::Route broken;
    broken.status = 500;
    server.setRoute(QStringLiteral("/report"), broken);
    Page page;
    // Differs from the address in the successful test, so the last check can tell whether a failed
    // send stored it.
    const QMap<QString, QString> fields { { QStringLiteral("email"), QStringLiteral("other@example.com") } };

    EXPECT_EQ(sendAndWait(page, fields, server.url(QStringLiteral("/report"))), std::optional(false));
    // Plain HTTP to another machine would expose the address: refused before any request.
    EXPECT_EQ(sendAndWait(page, fields, QUrl(QStringLiteral("http://example.com/report"))), std::optional(false));
    // An empty URL must still lead to the callback with false, not to silence.
    EXPECT_EQ(sendAndWait(page, fields, QUrl()), std::optional(false));
    EXPECT_NE(PTPreferences::lastEmailAddressUsed.get(), std::optional(QStringLiteral("other@example.com")));
}
