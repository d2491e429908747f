#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class ZRDownloader;
class ZRProgressManager;
struct ZRDownloaderMetadata;

// What a queue row reaches outside itself: the hub, the queue, the file manager, the settings
// window, the support dialog, the failure explanations and preview images. The real services
// answer unless a test installs a double; the explanations come from the subclass the application
// delegate installs at launch.
class ZRDownloadRowServices {
public:
    virtual ~ZRDownloadRowServices() = default;

    virtual ZRProgressManager& progressManager();

    virtual void cancelProcessing(ZRDownloader* downloader);
    virtual void removeDownloaders(const QList<ZRDownloader*>& downloaders);
    virtual void revealFile(const QUrl& fileURL);
    virtual void showSettingsPane(const QString& identifier);
    virtual void showSupportDialog();
    virtual void openURLInUserGuidedExtraction(const QUrl& url);
    // Without the delegate, only logged.
    virtual void reportDownloaderFailure(ZRDownloader* downloader);
    // Web links in the browser, files with their default application.
    virtual void openURL(const QUrl& url);
    // A file with an application the user picked from its desktop entry.
    virtual void openWithApplication(const QString& desktopEntryPath, const QUrl& fileURL);
    // Hands a finished file to the conversion program with one of its presets.
    virtual void convertInVantile(const QUrl& fileURL, const QString& presetPath);
    // The one player window, showing this download.
    virtual void showQuickLook(ZRDownloader* downloader);
    // A save panel; the chosen path, or none when cancelled.
    virtual std::optional<QString> chooseSaveFile(const QString& suggestedPath, const QString& nameFilter);
    // A folder panel; the chosen folder, or none when cancelled.
    virtual std::optional<QString> chooseFolder();
    virtual void showConfirmation(const QString& message);

    // A preview image already at hand for the metadata, else a null image.
    virtual QImage previewImage(const ZRDownloaderMetadata& metadata);
    // Fetches the metadata's preview image; the completion runs later on the GUI thread with the
    // image, or a null image when there is none. `context` going away drops the completion.
    virtual void loadPreviewImage(const ZRDownloaderMetadata& metadata, QObject* context,
        std::function<void(const QImage&)> completion);

    static ZRDownloadRowServices& shared();
    // Null puts the default back.
    static void setShared(std::unique_ptr<ZRDownloadRowServices> services);
    // False while the default is in place.
    static bool isInstalled();
};
