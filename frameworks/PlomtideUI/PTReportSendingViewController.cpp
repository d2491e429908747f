/*
 * Builds the report form, checks the input and posts it as a web form. A click on Send runs
 * send(), which validates and passes reportFields() to sendReport(); from there sendContent()
 * switches the page to its busy state and postForm() makes the request. The outcome travels back
 * the same way through nested callbacks: the busy state ends, a success is remembered in the
 * preferences, and then the caller's completion runs before the user sees an alert or reportSent()
 * is emitted.
 */
#include "PlomtideUI/PTReportSendingViewController.h"

#include "Platform/SecureAddress.h"
#include "PlomtideUI/PTFileDroppingTextView.h"
#include "PlomtideUI/PTPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
void tellUser(const QString& message, const QString& informative, QWidget* window)
{
    ZRAlert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    ZRAlertPresenter::shared().present(alert, window, [](const ZRAlertResult&) {});
}
} // namespace

PTReportSendingViewController::PTReportSendingViewController(QWidget* parent)
    : QWidget(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // Created before any subclass constructor body runs, so subclasses can add rows to it at once;
    // it stays empty here.
    m_contentLayout = new QVBoxLayout;
    _emailField = new QLineEdit(this);
    _emailField->setPlaceholderText(Localized("name@example.com"));
    _emailField->setText(PTPreferences::lastEmailAddressUsed.get().value_or(QString()));
    _messageTextView = new PTFileDroppingTextView(this);
    _messageLabel = new QLabel(Localized("Message:"), this);
    m_belowMessageLayout = new QVBoxLayout;

    m_emailLabel = new QLabel(Localized("E-mail:"), this);
    auto* form = new QFormLayout;
    form->addRow(m_emailLabel, _emailField);

    progressIndicator = new QProgressBar(this);
    // An equal minimum and maximum make the bar a busy indicator, as the progress of the post is
    // not measured.
    progressIndicator->setRange(0, 0);
    progressIndicator->setMaximumWidth(120);
    progressIndicator->setVisible(false);
    cancelButton = new QPushButton(Localized("Cancel"), this);
    sendButton = new QPushButton(Localized("Send"), this);
    sendButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &PTReportSendingViewController::cancelRequested);
    // send() is virtual, so a page's own override runs on a click.
    connect(sendButton, &QPushButton::clicked, this, [this] { send(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progressIndicator);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(sendButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_contentLayout);
    layout->addLayout(form);
    layout->addWidget(_messageLabel);
    layout->addWidget(_messageTextView, 1);
    layout->addLayout(m_belowMessageLayout);
    layout->addLayout(buttons);
}

PTReportSendingViewController::~PTReportSendingViewController() = default;

void PTReportSendingViewController::setSendingControlsVisible(bool visible)
{
    // Cancel is left out on purpose of the list's effect: a page that sends nothing can still be
    // closed.
    for (QWidget* control : { static_cast<QWidget*>(m_emailLabel), static_cast<QWidget*>(_emailField),
             static_cast<QWidget*>(_messageLabel), static_cast<QWidget*>(_messageTextView), static_cast<QWidget*>(sendButton) })
        control->setVisible(visible);
}

QString PTReportSendingViewController::pageTitle() const { return Localized("Contact Support"); }

void PTReportSendingViewController::setInitialMessage(const QString& message)
{
    // Kept as the baseline with which checkMessage() tells whether the user has changed anything.
    m_initialMessage = message;
    _messageTextView->setPlainText(message);
}

bool PTReportSendingViewController::isValidEmailAddress(const QString& text)
{
    static const QRegularExpression address(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return address.match(text.trimmed()).hasMatch();
}

bool PTReportSendingViewController::checkEmail()
{
    if (isValidEmailAddress(_emailField->text()))
        return true;
    tellUser(Localized("Please enter a valid e-mail address."),
        Localized("Without a valid e-mail address we cannot get back to you."), window());
    return false;
}

bool PTReportSendingViewController::checkMessage()
{
    const QString message = _messageTextView->toPlainText().trimmed();
    if (message.isEmpty()) {
        tellUser(Localized("Please enter a message."), Localized("Describe the issue so that we can help you."), window());
        return false;
    }
    // Both sides are trimmed, so adding only blank lines to the initial text still counts as
    // unchanged. An empty message is refused above even when unmodified ones are allowed.
    if (!m_allowsSendingUnmodifiedMessage && message == m_initialMessage.trimmed()) {
        tellUser(Localized("Please describe the issue in your own words."),
            Localized("The message has not been changed. Add details of what you were doing when the issue occurred."), window());
        return false;
    }
    return true;
}

QMap<QString, QString> PTReportSendingViewController::reportFields() const
{
    // Subclasses extend this map by key. The address is trimmed just as the validation trims it,
    // while the message goes out as typed.
    return {
        { QStringLiteral("email"), _emailField->text().trimmed() },
        { QStringLiteral("message"), _messageTextView->toPlainText() },
        { QStringLiteral("appVersion"), appVersionString() },
        { QStringLiteral("osVersion"), osVersionString() },
    };
}

void PTReportSendingViewController::send()
{
    // The tests stop at the first failure, so the user gets one alert at a time. A send already
    // under way is tested first, which keeps a second trigger from posting the report twice.
    if (m_sending || !checkEmail() || !checkMessage())
        return;
    sendReport(reportFields());
}

void PTReportSendingViewController::sendReport(const QMap<QString, QString>& fields, std::function<void(bool)> completion)
{
    sendContent(fields, reportURL(), [this, completion](bool success) {
        // The completion is optional, and calling an empty std::function would throw.
        if (completion)
            completion(success);
        if (!success) {
            tellUser(Localized("The message could not be sent."), Localized("Please check your internet connection and try again."), window());
            return;
        }
        Q_EMIT reportSent();
    });
}

QByteArray PTReportSendingViewController::formEncoded(const QMap<QString, QString>& fields)
{
    // Everything but letters, digits and "-._~" is escaped, so "+", "/", "&" and "=" in a value
    // arrive as they were typed.
    QByteArrayList pairs;
    for (auto field = fields.cbegin(); field != fields.cend(); ++field)
        pairs.append(QUrl::toPercentEncoding(field.key()) + '=' + QUrl::toPercentEncoding(field.value()));
    return pairs.join('&');
}

void PTReportSendingViewController::postForm(QNetworkAccessManager* network, const QMap<QString, QString>& fields, const QUrl& url,
    const QObject* context, std::function<void(bool)> completion)
{
    // Tested before a request exists, so nothing is sent to a refused address.
    if (!Platform::isSecureOrLoopbackAddress(url)) {
        ZRLog(QStringLiteral("Refusing to send a report to an address that is not secure."));
        // Queued so that the completion runs after this function has returned, as it does for a
        // real request; callers need not handle an answer that arrives during the call. It is
        // dropped if `context` is destroyed first.
        QMetaObject::invokeMethod(const_cast<QObject*>(context), [completion] { completion(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(sendTimeoutMilliseconds);
    QNetworkReply* reply = network->post(request, formEncoded(fields));
    // The reply is its own receiver here, so it is freed even when `context` is gone. Deletion
    // waits for the event loop, which lets the handler below still read it.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, completion] {
        // Without an HTTP answer, as after a timeout or a failed connection, the attribute is
        // empty and converts to 0, which lies outside the accepted range.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool success = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
        if (!success)
            // The fields stay out of the log: they hold the user's address and message.
            ZRLog(QStringLiteral("Sending the report failed: ") + reply->errorString());
        completion(success);
    });
}

void PTReportSendingViewController::sendContent(const QMap<QString, QString>& fields, const QUrl& url, std::function<void(bool)> completionHandler)
{
    // Set before posting; every outcome that postForm() reports clears it again.
    setSending(true);
    // Copied now because the answer arrives after the caller's `fields` may be gone.
    const QString email = fields.value(QStringLiteral("email"));
    postForm(m_network, fields, url, this, [this, email, completionHandler](bool success) {
        // Cleared before the completion runs, so a handler finds the page ready to send again.
        setSending(false);
        if (success) {
            ZRPreferences::shared().perform([&] {
                // A form without an address leaves the remembered one in place. A failed report
                // changes neither preference.
                if (!email.isEmpty())
                    PTPreferences::lastEmailAddressUsed.set(email);
                PTPreferences::setLastReportSentDate(QDateTime::currentDateTimeUtc());
            });
        }
        completionHandler(success);
    });
}

void PTReportSendingViewController::setSending(bool sending)
{
    // The flag guards send() however it is called; the disabled button only stops clicks.
    m_sending = sending;
    sendButton->setEnabled(!sending);
    progressIndicator->setVisible(sending);
}

QString PTReportSendingViewController::appVersionString()
{
    return QGuiApplication::applicationDisplayName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}

QString PTReportSendingViewController::osVersionString()
{
    // Gives the product name followed by the kernel in brackets, in the form "Name 1.0 (linux
    // 6.1.0)".
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ')
        + QSysInfo::kernelVersion() + QLatin1Char(')');
}
