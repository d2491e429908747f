/*
 * Fills the support dialog's link-report page, from a download or from a given URL and message,
 * and then shows it. Both ways find the page through reportPage() and fill it before
 * showReportPage() switches to it with empty messages.
 */
#include "ui/support/PTSupportDialogWindowController+Trovik.h"

#include "ui/support/ZRURLReportingController.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "ZRCore/ZRLog.h"

#include <QLineEdit>
#include <QUrl>

namespace {
ZRURLReportingController& reportPage(PTSupportDialogWindowController& dialog)
{
    dialog.loadWindowIfNeeded();
    for (PTReportSendingViewController* page : dialog.supportControllers())
        if (auto* report = qobject_cast<ZRURLReportingController*>(page))
            return *report;
    // The function has nothing to return here, so this call must not come back.
    ZRFatalError(QStringLiteral("The support dialog has no link-report page"));
}

void showReportPage(PTSupportDialogWindowController& dialog)
{
    // An empty message keeps what the page was just filled with.
    dialog.switchToController(&ZRURLReportingController::staticMetaObject, QString(), true);
    dialog.showWindow(nullptr, QString(), true);
}
} // namespace

void reportDownloader(PTSupportDialogWindowController& dialog, const ZRDownloader& downloader)
{
    reportPage(dialog).fill(downloader);
    showReportPage(dialog);
}

void showDialog(PTSupportDialogWindowController& dialog, const QUrl& reportingURL, const QString& defaultMessage)
{
    ZRURLReportingController& page = reportPage(dialog);
    // Cleared before the new values go in, and validated only once the link field is filled.
    page.clear();
    page.urlField()->setText(reportingURL.toString(QUrl::FullyEncoded));
    page.setInitialMessage(defaultMessage);
    page._validateLink();
    showReportPage(dialog);
}
