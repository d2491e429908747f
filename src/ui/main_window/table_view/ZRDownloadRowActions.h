#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QPointer>
#include <optional>

class ZRDownloadCollectionViewItem;

// What the row's context menu does to the row's own download. Every action reads the state again
// when it runs, since the download may have moved on while the menu was open.
class ZRDownloadRowActions {
public:
    ZRDownloadRowActions(ZRDownloadCollectionViewItem* row, ZRDownloader* downloader);

    ZRDownloader* downloader() const { return m_downloader; }

    void startDownload();
    void stopDownload();
    void pauseDownload();
    void resumeDownload();
    void removeDownload();
    void setPriority(ZRDownloader::Priority priority);
    // Prepares the finished download again with a fresh choice of quality.
    void retry();
    // A live stream waiting to start: the user picks when it starts.
    void setStartDate();
    // A live stream waiting or recording: the user picks when the recording ends.
    void setStopDate();
    void openInExternalApplication();
    void openWithApplication(const QString& desktopEntryPath);
    void openInVantile(const QString& presetPath);
    void quickLook();
    void revealDownload();
    void reportFailedDownload();
    void openInUserGuidedExtraction();
    void openLinkInBrowser();
    // The page link, or with `downloadLink` (the alternate item) the download's own link.
    void copyLink(bool downloadLink);
    void renameDownload();
    void selectDestination();
    void saveThumbnail();
    void saveMetadata();

    // The referer when there is one, else the download's link.
    static QUrl pageLink(const ZRDownloader& downloader);
    static bool opensInBrowser(const QUrl& url);
    // A save panel's name for something of the download's: its title and `extension`.
    static QString suggestedFileName(const ZRDownloader& downloader, const QString& extension);
    // Why `name` cannot become the download's title (it names the file), or none when it can.
    static std::optional<QString> renameRefusal(const ZRDownloader& downloader, const QString& name);

private:
    bool isIn(std::initializer_list<ZRDownloader::State> states) const;
    // Finished without an error, with its file where it is known to be.
    bool hasFinishedFile() const;
    static void showError(const QString& message);

    QPointer<ZRDownloadCollectionViewItem> m_row;
    QPointer<ZRDownloader> m_downloader;
};
