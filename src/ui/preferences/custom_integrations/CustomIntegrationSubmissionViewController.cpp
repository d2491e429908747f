/*
 * Collects a sample link, an e-mail address and a comment for one integration and posts them, with
 * the integration as a property list, to the support server. submit() checks the input, adds the
 * attachment to the fields from form() and hands them to postForm(), whose result comes back to
 * received(). setPosting() brackets that exchange: it is switched on just before the post and off
 * at the start of received(). A successful post stores the address and closes the sheet after a
 * thank-you alert, while a failed one leaves the fields as typed for another try.
 */
#include "ui/preferences/custom_integrations/CustomIntegrationSubmissionViewController.h"

#include "PlomtideUI/PTPreferences.h"
#include "PlomtideUI/PTReportSendingViewController.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRViewAnimation.h"
#include "ui/support/ZRURLReportingController.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A sample link is a page of the site: a web link with a host.
std::optional<QUrl> sampleLink(const QString& text)
{
    // Outer spaces are dropped first; strict parsing then marks malformed text as invalid instead
    // of repairing it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    return url.isValid() && web && !url.host().isEmpty() ? std::optional<QUrl>(url) : std::nullopt;
}

void tell(const QString& message, const QString& informative, QWidget* window, std::function<void()> then = {})
{
    ZRAlert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = { Localized("OK") };
    // Calling an empty std::function throws, so it is tested first; callers with nothing to do
    // afterwards leave it out.
    ZRAlertPresenter::shared().present(alert, window, [then](const ZRAlertResult&) {
        if (then)
            then();
    });
}
} // namespace

// The QPointer turns null if the integration is deleted while the sheet is open, and submit() then
// sends nothing. A null argument is accepted too and leaves the name in the introduction empty.
CustomIntegrationSubmissionViewController::CustomIntegrationSubmissionViewController(CustomIntegration* integration, QWidget* parent)
    : QDialog(parent)
    , m_integration(integration)
    , m_network(new QNetworkAccessManager(this))
{
    setWindowTitle(Localized("Submit Custom Integration"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(520);

    auto* intro = new QLabel(Localized("Send “%1” to Maroveld Software for review. Reviewed integrations are published in the "
                                       "community registry for everyone.")
                                 .arg(integration ? integration->name() : QString()),
        this);
    intro->setWordWrap(true);
    _linkTextField = new QLineEdit(this);
    _linkTextField->setPlaceholderText(QStringLiteral("https://"));
    // Prefilled with the address that received() saved after an earlier successful post, or empty
    // when none is stored.
    _emailAddressTextField = new QLineEdit(PTPreferences::lastEmailAddressUsed.get().value_or(QString()), this);
    _commentTextView = new QPlainTextEdit(this);
    _commentTextView->setMinimumHeight(100);
    _agreementCheckbox = new QCheckBox(Localized("I agree that Maroveld Software may review, change and publish this integration."), this);
    _submissionButton = new QPushButton(Localized("Submit"), this);
    _submissionButton->setDefault(true);
    // The checkbox starts unticked and toggled fires only on a change, so the first state of the
    // button has to be set by hand.
    _submissionButton->setEnabled(false);
    _cancelButton = new QPushButton(Localized("Cancel"), this);
    auto* help = new QPushButton(Localized("Help"), this);
    _progressIndicator = new QProgressBar(this);
    _progressIndicator->setRange(0, 0);
    _progressIndicator->setTextVisible(false);
    _progressIndicator->setFixedWidth(80);
    _progressIndicator->hide();
    connect(_agreementCheckbox, &QCheckBox::toggled, _submissionButton, &QPushButton::setEnabled);
    connect(_submissionButton, &QPushButton::clicked, this, &CustomIntegrationSubmissionViewController::submit);
    connect(_cancelButton, &QPushButton::clicked, this, &CustomIntegrationSubmissionViewController::cancel);
    connect(help, &QPushButton::clicked, this, &CustomIntegrationSubmissionViewController::showHelp);

    auto* form = new QFormLayout;
    form->addRow(Localized("Sample link:"), _linkTextField);
    form->addRow(Localized("E-mail:"), _emailAddressTextField);
    form->addRow(Localized("Comment:"), _commentTextView);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(_progressIndicator);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_submissionButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(_agreementCheckbox);
    layout->addLayout(buttons);
}

QUrl CustomIntegrationSubmissionViewController::submissionURL() const
{
    QUrl url(ZRURLReportingController::supportServer.get());
    // Replaces the path of the configured server address and keeps its scheme and host.
    url.setPath(QStringLiteral("/support/report/trovik_url/"));
    return url;
}

QMap<QString, QString> CustomIntegrationSubmissionViewController::form(const QUrl& link) const
{
    // Full encoding leaves plain ASCII: an é in the path goes out as %C3%A9. The same text is used
    // in the message and in the url field.
    const QString linkText = link.toString(QUrl::FullyEncoded);
    return {
        { QStringLiteral("message"), QStringLiteral("Sample link: ") + linkText + QStringLiteral("\nComment:\n") + _commentTextView->toPlainText() },
        { QStringLiteral("url"), linkText },
        { QStringLiteral("error"), QString() },
        { QStringLiteral("app_name"), QStringLiteral("Trovik 4") },
        { QStringLiteral("app_version"), PTReportSendingViewController::appVersionString() },
        { QStringLiteral("os_version"), PTReportSendingViewController::osVersionString() },
        { QStringLiteral("email"), _emailAddressTextField->text() },
        { QStringLiteral("type"), QStringLiteral("Custom Integration Submission") },
    };
}

void CustomIntegrationSubmissionViewController::refuse(QWidget* field)
{
    ZRViewAnimation::of(field)->wobble();
    field->setFocus();
}

// The checks and the writing of the file come before setPosting(true), so an early return leaves
// the buttons as they were and nothing has been sent.
void CustomIntegrationSubmissionViewController::submit()
{
    const std::optional<QUrl> link = sampleLink(_linkTextField->text());
    if (!link) {
        refuse(_linkTextField);
        return;
    }
    if (!PTReportSendingViewController::isValidEmailAddress(_emailAddressTextField->text())) {
        refuse(_emailAddressTextField);
        return;
    }
    if (!m_integration)
        return;
    QMap<QString, QString> fields = form(*link);
    QString error;
    const std::optional<QByteArray> file = ZRPropertyList::xmlData(m_integration->dictionaryRepresentation(), &error);
    if (!file) {
        tell(Localized("The integration could not be written."), error, this);
        return;
    }
    // Base64 turns the file's bytes into text that fits a form field, 4 characters for every 3
    // bytes, so 300 bytes become 400 characters. The result is pure ASCII, so fromLatin1() loses
    // nothing.
    fields.insert(QStringLiteral("attachment"), QString::fromLatin1(file->toBase64()));
    fields.insert(QStringLiteral("attachment_name"), m_integration->name() + QStringLiteral(".tkci"));
    setPosting(true);
    PTReportSendingViewController::postForm(m_network, fields, submissionURL(), this, [this](bool success) { received(success); });
}

void CustomIntegrationSubmissionViewController::received(bool success)
{
    // Has to come first: the success path ends by clicking Cancel, and click() does nothing on a
    // disabled button.
    setPosting(false);
    if (!success) {
        tell(Localized("Could not post your submission."), Localized("Check your Internet connection and try again."), this);
        return;
    }
    const QString email = _emailAddressTextField->text();
    // Saved only after a successful post, so a failed attempt does not replace the remembered
    // address.
    ZRPreferences::shared().perform([&] { PTPreferences::lastEmailAddressUsed.set(email); });
    // The sheet closes through Cancel once the alert is dismissed, so the dialog result is
    // Rejected even after a successful post. A caller cannot tell from it whether something was
    // sent.
    tell(Localized("Thank you for the submission!"), Localized("We'll review it as soon as possible!"), this, [this] { _cancelButton->click(); });
}

void CustomIntegrationSubmissionViewController::setPosting(bool posting)
{
    // After a post, Submit comes back only if the agreement is still ticked, the condition that
    // the toggled connection applies as well.
    _submissionButton->setEnabled(!posting && _agreementCheckbox->isChecked());
    _cancelButton->setEnabled(!posting);
    _progressIndicator->setVisible(posting);
}

void CustomIntegrationSubmissionViewController::cancel() { reject(); }

void CustomIntegrationSubmissionViewController::showHelp()
{
    HelpBookManager::shared().openPage(QStringLiteral("custom_integration_market"), QStringLiteral("html"));
}
