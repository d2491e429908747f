#pragma once

class PTSupportDialogWindowController;
class QString;
class QUrl;
class ZRDownloader;

// The support dialog's report page, opened from elsewhere in the application. Both fill the
// page, switch the dialog to it and show the dialog; a message given here may be sent unchanged.

// Fills the report page from a failed download.
void reportDownloader(PTSupportDialogWindowController& dialog, const ZRDownloader& downloader);
// Clears the report page, puts the link in its link field and the message in its message.
void showDialog(PTSupportDialogWindowController& dialog, const QUrl& reportingURL, const QString& defaultMessage);
