#pragma once

class PTSupportDialogWindowController;
class ZRDownloader;

// Fills the support dialog's report page from a failed download and shows the dialog.
void reportDownloader(PTSupportDialogWindowController& dialog, const ZRDownloader& downloader);
