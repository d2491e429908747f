/*
 * Asks for a web address in an alert, completes what was typed and passes the result to the
 * caller's function. The text is trimmed and escaped before a missing scheme is added, and only
 * then parsed and checked, so a refused address never reaches that function.
 */
#include "ZRLoginDialog.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
void showInvalidURLAlert()
{
    ZRAlert alert;
    alert.messageText = Localized("This URL seems to be invalid.");
    alert.informativeText = Localized("Please, enter the full URL including the http:// prefix.");
    alert.addOKButton();
    ZRAlertPresenter::shared().runModal(alert);
}
} // namespace

// Works on whole code points, since half a surrogate pair has no UTF-8 form. "é" becomes "%C3%A9",
// while ASCII passes unchanged, so escapes already typed are kept.
QString ZRLoginDialog::escapingNonASCIICharacters(const QString& text)
{
    QString escaped;
    for (const uint codePoint : text.toUcs4()) {
        if (codePoint < 0x80)
            escaped.append(QChar(codePoint));
        else
        {
            const char32_t character = codePoint;
            escaped.append(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUcs4(&character, 1))));
        }
    }
    return escaped;
}

std::optional<QUrl> ZRLoginDialog::urlFromText(const QString& text)
{
    QString address = escapingNonASCIICharacters(text.trimmed());
    if (address.startsWith(QLatin1String("//")))
        address.prepend(QLatin1String("http:"));
    else if (!address.startsWith(QLatin1String("http")))
        address.prepend(QLatin1String("http://"));

    const QUrl url(address, QUrl::StrictMode);
    // Only web pages reach the login browser.
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return url;
}

void ZRLoginDialog::run(QWidget* window, OpenLoginPage openLoginPage)
{
    ZRAlert alert;
    alert.messageText = Localized("Enter URL to load:");
    alert.accessoryTextField = QString();
    alert.buttons = { Localized("Go"), Localized("Cancel") };
    ZRAlertPresenter::shared().present(alert, window, [openLoginPage](const ZRAlertResult& result) {
        if (result.response != ZRAlertFirstButtonReturn)
            return;
        const std::optional<QUrl> url = urlFromText(result.textFieldValue);
        if (!url) {
            showInvalidURLAlert();
            return;
        }
        // The zero timer lets the alert's callback return before the page opens.
        QTimer::singleShot(0, QCoreApplication::instance(), [openLoginPage, url = *url] { openLoginPage(url); });
    });
}
