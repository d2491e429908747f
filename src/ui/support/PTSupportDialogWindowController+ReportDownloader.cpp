/*
 * Puts the download's link, and the error's type number and message if there is one, into a text
 * and shows the support dialog with it.
 */
#include "ui/support/PTSupportDialogWindowController+ReportDownloader.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/downloader/ZRDownloader.h"

void reportDownloader(PTSupportDialogWindowController& dialog, const ZRDownloader& downloader)
{
    QString message = QStringLiteral("Link: ") + downloader.url().toString();
    if (const std::optional<ZRError>& error = downloader.error())
        message += QStringLiteral("\nError %1: %2").arg(int(error->type)).arg(error->message);
    dialog.showWindow(nullptr, message, false);
}
