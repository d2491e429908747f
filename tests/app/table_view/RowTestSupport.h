/*
 * Provides the shared pieces of the row tests: menu readers, quality builders, a
 * conversion-program setup, a download driven by hand, a recorder for row services and a queue
 * that joins them. RowTestQueue builds a controller and a progress hub, then installs the recorder
 * as the shared row services, so what a row asks for lands in lists that tests read through
 * `services`. Answers and images must be set before the row asks for them, while pending image
 * loads wait for deliver(). One RowTestQueue should live at a time, because the shared services
 * have a single slot.
 */
#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TestEnvironment.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/main_window/table_view/ZRDownloadRowMenu.h"
#include "ui/main_window/table_view/ZRDownloadRowServices.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <memory>

// A menu as the user reads it: "-" for a separator, "alt:" before an item shown only with Alt.
inline QStringList rowMenuTitles(const QMenu& menu)
{
    QStringList result;
    // Only the menu's own entries are listed; a submenu appears as its title and has to be read
    // separately.
    for (const QAction* item : menu.actions())
        result << (item->isSeparator() ? QStringLiteral("-")
                                       : (ZRDownloadRowMenu::isAlternate(item) ? QStringLiteral("alt:") : QString()) + item->text());
    return result;
}

// Returns the first action with exactly this text, or null. Submenus are not searched, and of two
// items with equal titles only the first can be reached.
inline QAction* rowMenuItem(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

inline ZRVideoQuality rowTestQuality(ZRVideoQuality::Format format, int width = 0, int height = 0, bool live = false)
{
    ZRVideoQuality quality;
    quality.format = format;
    quality.width = width;
    quality.height = height;
    quality.isLive = live;
    return quality;
}

inline ZRVideoQuality rowTestLiveQuality() { return rowTestQuality(ZRVideoQuality::Format::TS, 1280, 720, true); }

// The conversion program installed with a preset file per name, while the value lives.
class RowTestVantile {
public:
    explicit RowTestVantile(const QStringList& presetNames = { QStringLiteral("Phone"), QStringLiteral("TV") })
    {
        // The path names an ordinary program that does nothing, so the setup needs no real
        // installation.
        ZREnginePreferences::vantileApplicationPath.set(QStringLiteral("/bin/true"));
        QDir().mkpath(ZRVantileIntegration::shared().presetsFolder());
        for (const QString& name : presetNames) {
            QFile file(ZRVantileIntegration::shared().presetsFolder() + QLatin1Char('/') + name + QStringLiteral(".preset"));
            file.open(QIODevice::WriteOnly);
            // Opening the file for writing creates it empty. The full paths are kept in the order
            // of the names, for comparison with what the recorder gets.
            presets << file.fileName();
        }
    }
    // Clears the path and deletes the whole presets folder, including anything a test added to it.
    ~RowTestVantile()
    {
        ZREnginePreferences::vantileApplicationPath.set(std::nullopt);
        QDir(ZRVantileIntegration::shared().presetsFolder()).removeRecursively();
    }

    QStringList presets;
};

// A download whose state, progress and error a test sets directly; it fetches nothing.
class RowTestDownloader : public ZRDownloader {
public:
    explicit RowTestDownloader(const QUrl& url = QUrl(QStringLiteral("https://www.example.com/watch/clip.mp4")),
        const ZRDownloadQualities& qualities = {})
        : ZRDownloader(url, qualities)
    {
    }

    QString downloaderClassName() const override { return QStringLiteral("RowTestDownloader"); }

    void putInState(State state) { setState(state); }
    // The fraction and the sizes are passed on separately and need not agree, which lets tests
    // report odd values. A total of -1 stands for an unknown size.
    void report(double fraction, const QString& text, qint64 received = 0, qint64 total = -1)
    {
        setProgress(Progress { fraction, text }, SizeInformation { received, total });
    }
    // Without an error the download counts as finished successfully.
    void end(const std::optional<ZRError>& error = std::nullopt) { finish(error); }
    void endWith(ZRError::ErrorType type, const QString& message = QStringLiteral("It broke."))
    {
        finish(ZRError { type, message });
    }
    void placeFile(const QUrl& url) { setFileURL(url); }
    void offer(const ZRDownloadQualities& qualities) { setQualities(qualities); }

    int transfersBegun = 0;

protected:
    // Only counts the start. No data follows, so progress and completion come solely from the
    // calls a test makes.
    void beginTransfer() override { ++transfersBegun; }
    void suspendTransfer() override {}
};

// Records what rows ask of the outside and holds preview-image loads until the test delivers them.
class RecordingRowServices : public ZRDownloadRowServices {
public:
    struct PendingLoad {
        QUrl url;
        // Becomes null when the requesting object is destroyed, which deliver() uses to drop a
        // late image.
        QPointer<QObject> context;
        std::function<void(const QImage&)> completion;
    };

    // Keeps a reference to the hub, which must outlive this object.
    explicit RecordingRowServices(ZRProgressManager& hub) : m_hub(hub) {}

    ZRProgressManager& progressManager() override { return m_hub; }
    void cancelProcessing(ZRDownloader* downloader) override { cancelled << downloader; }
    // Appends the elements to one flat list, so two calls with one download each look the same as
    // one call with both.
    void removeDownloaders(const QList<ZRDownloader*>& downloaders) override { removed << downloaders; }
    void revealFile(const QUrl& fileURL) override { revealed << fileURL; }
    void showSettingsPane(const QString& identifier) override { settingsPanes << identifier; }
    void showSupportDialog() override { ++supportDialogs; }
    void openURLInUserGuidedExtraction(const QUrl& url) override { guidedExtraction << url; }
    void reportDownloaderFailure(ZRDownloader* downloader) override { failureReports << downloader; }
    void openURL(const QUrl& url) override { opened << url; }
    void openWithApplication(const QString& desktopEntryPath, const QUrl& fileURL) override
    {
        openedWith << qMakePair(desktopEntryPath, fileURL);
    }
    void convertInVantile(const QUrl& fileURL, const QString& presetPath) override { converted << qMakePair(fileURL, presetPath); }
    void showQuickLook(ZRDownloader* downloader) override { quickLooks << downloader; }
    // Records the suggestion and returns the prepared answer at once, without a dialog. The answer
    // is empty, as after a cancelled dialog, unless a test sets it.
    std::optional<QString> chooseSaveFile(const QString& suggestedPath, const QString&) override
    {
        suggestedSavePaths << suggestedPath;
        return saveFileAnswer;
    }
    std::optional<QString> chooseFolder() override
    {
        // Runs before the answer is returned, so the caller finds the download already changed
        // when it continues.
        if (whileChoosingFolder)
            whileChoosingFolder();
        return folderAnswer;
    }
    void showConfirmation(const QString& message) override { confirmations << message; }
    QImage previewImage(const ZRDownloaderMetadata& metadata) override
    {
        // Gives a null image when the metadata has no URL or no image was prepared for it.
        return metadata.previewImageURL ? readyImages.value(*metadata.previewImageURL) : QImage();
    }
    void loadPreviewImage(const ZRDownloaderMetadata& metadata, QObject* context,
        std::function<void(const QImage&)> completion) override
    {
        // A request without a preview URL is stored under an empty one, and deliver() can reach it
        // with an empty URL.
        pendingLoads.append(PendingLoad { metadata.previewImageURL.value_or(QUrl()), context, std::move(completion) });
    }

    // Delivers the oldest pending load for `url`, as the network would.
    void deliver(const QUrl& url, const QImage& image)
    {
        // Loads are appended, so the first match is the oldest. A URL with no pending load is
        // ignored.
        for (qsizetype i = 0; i < pendingLoads.size(); ++i) {
            if (pendingLoads[i].url != url)
                continue;
            // The load leaves the list before its completion runs. The completion may then request
            // another image, which changes the list, and the same load cannot be delivered twice.
            const PendingLoad load = pendingLoads.takeAt(i);
            if (load.context)
                load.completion(image);
            // One call completes one load; a second request for the same URL needs a second call.
            return;
        }
    }

    QList<ZRDownloader*> cancelled;
    QList<ZRDownloader*> removed;
    QList<QUrl> revealed;
    QStringList settingsPanes;
    int supportDialogs = 0;
    QList<QUrl> guidedExtraction;
    QList<ZRDownloader*> failureReports;
    QList<QUrl> opened;
    QList<QPair<QString, QUrl>> openedWith;
    QList<QPair<QUrl, QString>> converted;
    QList<ZRDownloader*> quickLooks;
    QStringList suggestedSavePaths;
    std::optional<QString> saveFileAnswer;
    std::optional<QString> folderAnswer;
    // What happens while the panel is open, as when the queue starts the download meanwhile.
    std::function<void()> whileChoosingFolder;
    QStringList confirmations;
    QHash<QUrl, QImage> readyImages;
    QList<PendingLoad> pendingLoads;

private:
    ZRProgressManager& m_hub;
};

// A queue of its own with its own hub, and the recording services installed for rows.
class RowTestQueue {
public:
    RowTestQueue()
        : controller(ZRDownloadsController::Dependencies { TestEnvironment::current().dataHome() + QStringLiteral("/row-queue.json") })
        , hub(controller, quietHooks())
    {
        ZREnginePreferences::automaticallyStartsDownloads.set(false);
        auto recording = std::make_unique<RecordingRowServices>(hub);
        // The plain pointer is taken before the move hands over ownership. It is valid only while
        // the recorder stays installed.
        services = recording.get();
        ZRDownloadRowServices::setShared(std::move(recording));
    }
    // Runs before the members are destroyed, so the recorder is removed while the hub it refers to
    // still exists.
    ~RowTestQueue() { ZRDownloadRowServices::setShared(nullptr); }

    // The queue takes the download; the hub then reports its events to observers.
    RowTestDownloader* add(RowTestDownloader* downloader = new RowTestDownloader)
    {
        // Unless the test supplies a download, a new one is created for each call.
        controller.addDownloaders({ downloader });
        return downloader;
    }

    // The order of these two members matters: the hub is built from the controller and has to be
    // destroyed before it.
    ZRDownloadsController controller;
    ZRProgressManager hub;
    RecordingRowServices* services = nullptr;

private:
    // Replaces the hub's contacts with the desktop: the application counts as active, no delegate
    // exists, and dock progress and sounds do nothing. It is static because it is called while the
    // members are still being initialised.
    static ZRProgressManager::Hooks quietHooks()
    {
        ZRProgressManager::Hooks hooks;
        hooks.isApplicationActive = [] { return true; };
        hooks.applicationDelegateExists = [] { return false; };
        hooks.setDockProgress = [](double) {};
        hooks.playSound = [](const QString&) {};
        return hooks;
    }
};
