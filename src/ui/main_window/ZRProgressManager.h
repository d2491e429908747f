#pragma once

#include "ZRDiskSpaceGuard.h"
#include "ZRDownloaderProgressObserver.h"
#include "ZRLinkProcessingProgressObserver.h"
#include "ZRObserverList.h"
#include "ZROverallProgressObserver.h"
#include "ZRQueueStateObserver.h"

#include "SoundName.h"
#include "TrovikCore/queue/ZRDownloadsControllerDelegate.h"

#include <QHash>
#include <functional>
#include <optional>

class ZRDownloadsController;
class ZRPreferences;

// The engine's delegate: forwards every queue event to the interface through four lists of
// weakly held observers, keeps the overall and Dock progress current, plays the finish
// sounds and guards live recordings against a full disk.
class ZRProgressManager final : public ZRDownloadsControllerDelegate {
public:
    // What lies outside the hub; each has a default that reaches the real thing.
    struct Hooks {
        std::function<bool()> isApplicationActive;
        // The Dock progress follows only once the application delegate exists; the delegate
        // installs this on the shared hub at launch.
        std::function<bool()> applicationDelegateExists;
        std::function<void(double)> setDockProgress;
        std::function<void(const QString&)> playSound;
    };

    // Made on first use; becomes the delegate of the shared downloads controller.
    static ZRProgressManager& shared();

    // A hub of its own for `controller`, whose delegate it becomes; tests make several.
    explicit ZRProgressManager(ZRDownloadsController& controller, Hooks hooks = {},
        ZRDiskSpaceGuard diskGuard = ZRDiskSpaceGuard(), ZRPreferences* preferences = nullptr);
    ~ZRProgressManager() override;

    Hooks& hooks() { return m_hooks; }

    // No duplicate check: an observer added twice for one download hears everything twice.
    void addDownloaderProgressObserver(ZRDownloaderProgressObserver* observer, const ZRDownloader* downloader);
    void removeDownloaderProgressObserver(ZRDownloaderProgressObserver* observer, const ZRDownloader* downloader);
    // Each of these registers an observer once only.
    void addLinkProcessingProgressObserver(ZRLinkProcessingProgressObserver* observer);
    void removeLinkProcessingProgressObserver(ZRLinkProcessingProgressObserver* observer);
    // Hands the new observer the engine's current value at once, unclamped.
    void addOverallProgressObserver(ZROverallProgressObserver* observer);
    void removeOverallProgressObserver(ZROverallProgressObserver* observer);
    // Never removed explicitly: an observer leaves by being destroyed.
    void addQueueStateObserver(ZRQueueStateObserver* observer);

    // The sound for a download that just finished, or none.
    static std::optional<SoundName> finishSound(const ZRDownloader& downloader, bool applicationActive,
        const ZRPreferences& preferences);

    void downloadsControllerDownloaderDidBegin(ZRDownloadsController* controller, ZRDownloader* downloader) override;
    void downloadsControllerDownloaderDidFinish(ZRDownloadsController* controller, ZRDownloader* downloader) override;
    void downloadsControllerDownloaderDidUpdateMetadata(ZRDownloadsController* controller, ZRDownloader* downloader,
        const ZRDownloader::Metadata& metadata) override;
    void downloadsControllerDownloaderDidUpdateProgress(ZRDownloadsController* controller, ZRDownloader* downloader,
        const ZRDownloader::Progress& progress) override;
    void downloadsControllerDownloaderDidUpdateState(ZRDownloadsController* controller, ZRDownloader* downloader,
        ZRDownloader::State state) override;
    void downloadsControllerDidAddDownloader(ZRDownloadsController* controller, ZRDownloader* downloader) override;
    void downloadsControllerDidRemoveDownloader(ZRDownloadsController* controller, ZRDownloader* downloader) override;
    void downloadsControllerWillStartProcessingLinks(ZRDownloadsController* controller) override;
    void downloadsControllerDidEndProcessingLinks(ZRDownloadsController* controller,
        const QList<ZRProcessedURL>& failedLinks) override;

private:
    void pushOverallProgress();
    void updateDockProgress();
    void playFinishSound(const ZRDownloader& downloader);
    template <typename Call>
    void fanOutToDownloader(const ZRDownloader* downloader, Call call);
    template <typename Call>
    void fanOutToQueue(Call call);

    ZRDownloadsController& m_controller;
    Hooks m_hooks;
    ZRPreferences* m_preferences;
    QHash<QString, ZRObserverList<ZRDownloaderProgressObserver>> m_downloaderProgressObservers;
    ZRObserverList<ZRLinkProcessingProgressObserver> m_linkProcessingProgressObservers;
    ZRObserverList<ZROverallProgressObserver> m_overallProgressObservers;
    ZRObserverList<ZRQueueStateObserver> m_queueStateObservers;
    ZRDiskSpaceGuard m_diskGuard;
};
