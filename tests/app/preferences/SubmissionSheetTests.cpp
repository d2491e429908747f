// The sheet that sends an integration for review, against a loopback support server.
#include "LoopbackHttpServer.h"
#include "PlomtideUI/PTPreferences.h"
#include "ScriptedAlertPresenter.h"
#include "ZRCore/ZRPreferences.h"
#include "TestEnvironment.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ui/preferences/custom_integrations/CustomIntegrationSubmissionViewController.h"
#include "ui/preferences/custom_integrations/CustomIntegrationsPreferencesController.h"
#include "ui/support/ZRURLReportingController.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {
using Sheet = CustomIntegrationSubmissionViewController;

// Splits the body at '&' and each pair at its first '=', and decodes only afterwards, so escaped
// separators stay inside their values: "message=a%26b%3Dc" gives "a&b=c". A '+' is not turned into
// a space, so the comparisons only hold if spaces are sent as %20. A repeated name would keep its
// last value.
QMap<QString, QString> decodedForm(const QByteArray& body)
{
    QMap<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(equals))),
            QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1))));
    }
    return fields;
}

class SubmissionSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening comes first, so the address stored on the next line belongs to a running
        // server. That setting sends submissions to the loopback server until TearDown removes it.
        ASSERT_TRUE(server.listen());
        ZRURLReportingController::supportServer.set(server.url(QStringLiteral("/")).toString());
        // A new sheet fills its email field from this preference, so an address kept by an earlier
        // test must not leak into this one.
        ZRPreferences::shared().remove(PTPreferences::lastEmailAddressUsed.key());
        integration.setName(QStringLiteral("Example"));
        integration.setUrlRegex(QStringLiteral("^https://example\\.com/v/"));
        answer(200);
    }
    void TearDown() override { ZRPreferences::shared().remove(ZRURLReportingController::supportServer.key()); }

    // Sets the status of the support route. SetUp starts with 200, and a test may call this again
    // before each submission to get a different answer.
    void answer(int status)
    {
        LoopbackHttpServer::Route route;
        route.body = "ok";
        route.status = status;
        server.setRoute(QStringLiteral("/support/report/trovik_url/"), route);
    }

    // Returns a visible sheet that is ready to submit, with the agreement ticked. The comment text
    // holds a line break, '+', '/', '&' and '=', which are the characters a form body garbles if
    // they are not escaped. The sheet is given a pointer to the fixture's integration, so it must
    // not outlive the fixture.
    std::unique_ptr<Sheet> filledSheet(const QString& link = QStringLiteral("https://example.com/v/1"),
        const QString& email = QStringLiteral("me@example.org"))
    {
        auto sheet = std::make_unique<Sheet>(&integration);
        sheet->linkField()->setText(link);
        sheet->emailField()->setText(email);
        sheet->commentView()->setPlainText(QStringLiteral("first line\n1+1/2 a&b=c"));
        sheet->agreementCheckbox()->setChecked(true);
        sheet->show();
        return sheet;
    }

    // Installed while the fixture is being constructed, so the scripted presenter is in place
    // before any test opens a sheet. Tests read asked() to learn whether and when an alert came
    // up.
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    LoopbackHttpServer server;
    CustomIntegration integration;
};
} // namespace

TEST_F(SubmissionSheet, TheButtonFollowsTheAgreement)
{
    Sheet sheet(&integration);
    EXPECT_FALSE(sheet.submissionButton()->isEnabled());
    sheet.agreementCheckbox()->setChecked(true);
    EXPECT_TRUE(sheet.submissionButton()->isEnabled());
    sheet.agreementCheckbox()->setChecked(false);
    EXPECT_FALSE(sheet.submissionButton()->isEnabled());
}

TEST_F(SubmissionSheet, ARefusedFieldTakesTheFocusAndNothingIsSent)
{
    // The first row leaves both fields empty, and the focus must go to the link, which fixes the
    // order of the checks. In the last two rows the link is acceptable, so the refusal has to come
    // from the email: once empty, once without a domain after the '@'.
    const struct {
        const char* link;
        const char* email;
        bool linkRefused;
    } cases[] = {
        { "", "", true }, // the link is checked first
        { "not a link", "me@example.org", true },
        { "https://example.com/v/1", "", false },
        { "https://example.com/v/1", "me@", false },
    };
    for (const auto& entry : cases) {
        auto sheet = filledSheet(QString::fromUtf8(entry.link), QString::fromUtf8(entry.email));
        sheet->submit();
        // focusWidget() reports the child that last asked for focus within the sheet, so the check
        // does not need the window to be active.
        EXPECT_EQ(sheet->focusWidget(), entry.linkRefused ? static_cast<QWidget*>(sheet->linkField()) : sheet->emailField())
            << entry.link << " / " << entry.email;
    }
    // Proving that nothing was sent needs some time to pass: the event loop runs for 100 ms, so a
    // request started by mistake could still arrive and be counted.
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(SubmissionSheet, PostsTheExactFormWithTheIntegrationAttached)
{
    auto sheet = filledSheet();
    sheet->submit();
    // The event loop has not run since submit(), so no answer can have been handled yet. Both
    // buttons must already be off while the request is pending, which rules out a second
    // submission.
    EXPECT_FALSE(sheet->submissionButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    // The alert marks the end of the exchange, so the recorded request is complete once it
    // appears. The wait gives up after 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.asked().isEmpty(); }, 10000));

    const QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/support/report/trovik_url/"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, QByteArray("POST"));
    EXPECT_EQ(requests.first().header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    const QMap<QString, QString> fields = decodedForm(requests.first().body);
    // QMap returns its keys sorted, so the expected names are in alphabetical order whatever order
    // they were sent in. The list also proves that "error" is present, which the empty value
    // checked below could not show by itself.
    EXPECT_EQ(fields.keys(), (QStringList { "app_name", "app_version", "attachment", "attachment_name", "email", "error", "message",
                                 "os_version", "type", "url" }));
    EXPECT_EQ(fields.value("message"), QStringLiteral("Sample link: https://example.com/v/1\nComment:\nfirst line\n1+1/2 a&b=c"));
    EXPECT_EQ(fields.value("url"), QStringLiteral("https://example.com/v/1"));
    EXPECT_EQ(fields.value("error"), QString());
    EXPECT_EQ(fields.value("app_name"), QStringLiteral("Trovik 4"));
    EXPECT_EQ(fields.value("email"), QStringLiteral("me@example.org"));
    EXPECT_EQ(fields.value("type"), QStringLiteral("Custom Integration Submission"));
    EXPECT_EQ(fields.value("attachment_name"), QStringLiteral("Example.tkci"));
    // Undoes the attachment's encoding, Base64 around property list data, and loads it as an
    // integration. Comparing the identifier and pattern shows that the upload can be read back,
    // without fixing its exact bytes.
    const std::unique_ptr<CustomIntegration> attached = CustomIntegration::fromPropertyListData(QByteArray::fromBase64(fields.value("attachment").toLatin1()));
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->identifier(), integration.identifier());
    EXPECT_EQ(attached->urlRegex(), integration.urlRegex());
}

TEST_F(SubmissionSheet, OnlyA2xxAnswerCountsAndOnlyThenIsTheAddressKept)
{
    const struct {
        // 299 and 300 sit on either side of the boundary between success and failure.
        int status;
        bool success;
    } cases[] = { { 200, true }, { 299, true }, { 300, false }, { 404, false }, { 500, false } };
    for (const auto& entry : cases) {
        ZRPreferences::shared().perform([] { PTPreferences::lastEmailAddressUsed.set(QStringLiteral("before@example.org")); });
        answer(entry.status);
        // Alerts add up over the rows, so the wait below looks for growth beyond this count. A
        // test for a non-empty list would pass at once from the second row on.
        const qsizetype asked = alerts.asked().size();
        auto sheet = filledSheet();
        sheet->submit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.asked().size() > asked; }, 10000)) << entry.status;
        EXPECT_EQ(alerts.lastAlert().messageText,
            entry.success ? QStringLiteral("Thank you for the submission!") : QStringLiteral("Could not post your submission."))
            << entry.status;
        // Success closes the sheet. After a failure it stays open, and the cancel button works
        // again in both cases.
        EXPECT_EQ(sheet->isVisible(), !entry.success) << entry.status;
        EXPECT_EQ(PTPreferences::lastEmailAddressUsed.get(),
            entry.success ? QStringLiteral("me@example.org") : QStringLiteral("before@example.org")) << entry.status;
        EXPECT_TRUE(sheet->cancelButton()->isEnabled()) << entry.status;
        // The next sheet opens with the address kept.
        EXPECT_EQ(Sheet(&integration).emailField()->text(), *PTPreferences::lastEmailAddressUsed.get()) << entry.status;
    }
}

TEST_F(SubmissionSheet, ThePanesSubmitOpensTheSheetForTheIntegration)
{
    CustomIntegrationRegistry registry(TestEnvironment::current().root() + QStringLiteral("/submission/custom-integrations.plist"));
    CustomIntegrationsPreferencesController pane(&registry);
    pane.show();
    pane.showSubmission(&integration);
    // findChild searches only the pane's descendants, so this also requires the pane to be an
    // ancestor of the sheet it opens.
    auto* sheet = pane.findChild<Sheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(SubmissionSheet, Picture)
{
    auto sheet = filledSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QTest::qWait(50);
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet->grab().toImage().save(folder + QStringLiteral("/submission-sheet.png"), "PNG"));
}
