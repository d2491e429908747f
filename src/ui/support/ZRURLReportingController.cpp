#include "ui/support/ZRURLReportingController.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
std::optional<QUrl> webLink(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}
} // namespace

ZRURLReportingController::ZRURLReportingController(QWidget* parent)
    : PTReportSendingViewController(parent)
    , _urlField(new QLineEdit(this))
{
    _urlField->setPlaceholderText(QStringLiteral("https://"));
    auto* subtitle = new QLabel(Localized("A video not downloading for you? Report it to us and we'll do our best to fix it!"), this);
    subtitle->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(Localized("Link:"), _urlField);
    contentLayout()->addWidget(subtitle);
    contentLayout()->addLayout(form);
}

QString ZRURLReportingController::pageTitle() const { return Localized("Report a Link"); }

void ZRURLReportingController::clear()
{
    _urlField->clear();
    _error.reset();
    setInitialMessage(QString());
}

void ZRURLReportingController::fill(const ZRDownloader& downloader)
{
    clear();
    _urlField->setText(downloader.url().toString(QUrl::FullyEncoded));
    _error = downloader.error();
}

QMap<QString, QString> ZRURLReportingController::reportFields() const
{
    const std::optional<QUrl> link = webLink(_urlField->text());
    QString error = QStringLiteral("unknown");
    if (_error)
        error = QStringLiteral("%1 - %2").arg(int(_error->type)).arg(_error->message);
    return {
        { QStringLiteral("message"), _messageTextView->toPlainText() },
        { QStringLiteral("url"), _urlField->text().trimmed() },
        { QStringLiteral("error"), error },
        { QStringLiteral("app_name"), QStringLiteral("Trovik 4") },
        { QStringLiteral("app_version"), appVersionString() },
        { QStringLiteral("os_version"), osVersionString() },
        { QStringLiteral("email"), _emailField->text().trimmed() },
        { QStringLiteral("type"),
            link && ZRDownloader::downloaderClass(*link) ? QStringLiteral("URL Report") : QStringLiteral("URL Request") },
    };
}

void ZRURLReportingController::send()
{
    if (!webLink(_urlField->text())) {
        ZRAlert alert;
        alert.messageText = Localized("Please enter the link of the page that does not download.");
        alert.informativeText = Localized("Only web links (http or https) can be reported.");
        ZRAlertPresenter::shared().present(alert, window(), [](const ZRAlertResult&) {});
        return;
    }
    PTReportSendingViewController::send();
}

QUrl ZRURLReportingController::reportURL() const
{
    QUrl url(supportServer.get());
    url.setPath(QStringLiteral("/support/report/trovik_url/"));
    return url;
}
