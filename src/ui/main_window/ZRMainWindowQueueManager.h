#pragma once

#include "ZRDropZoneView.h"
#include "ZRLinkProcessingProgressObserver.h"
#include "ZRQueueManagerBase.h"

#include "ZRCore/ZRPreference.h"
#include "ZRCoreUI/ZRAlert.h"

#include <QPointer>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class ZRMainWindowQueueServices;
class ZRPowerAssertion;

// The queue view of the main window: switches between the drop zone and the grid, shows the
// link-processing indicator, holds a power assertion per running download, does the work at
// the end of each download and, when the queue is done, puts the computer to sleep or quits.
class ZRMainWindowQueueManager : public ZRQueueManagerBase, public ZRLinkProcessingProgressObserver {
    Q_OBJECT
public:
    static inline const ZRPreference<bool> didShowSupportButtonHelpPopover { "ZRDidShowSupportButtonHelpPopover", false };

    static constexpr double emptyQueueCheckDelay = 0.25;
    static constexpr double doneCheckDelay = 1.0;
    // Time for the conversion application to take the file before the application quits.
    static constexpr double delayedQuitDelay = 6.0;

    // Over the shared hub and engine queue.
    explicit ZRMainWindowQueueManager(QObject* parent = nullptr);
    ZRMainWindowQueueManager(ZRProgressManager& hub, ZRDownloadsController& controller, Hooks hooks = {},
        ZRMainWindowQueueServices* services = nullptr, QObject* parent = nullptr);
    ~ZRMainWindowQueueManager() override;

    struct Outlets {
        QWidget* window = nullptr;
        QWidget* supportButton = nullptr;
        QLabel* loadingIndicatorLabel = nullptr;
        QProgressBar* loadingIndicatorView = nullptr;
        QWidget* windowLoadingIndicatorView = nullptr;
        ZRDropZoneView* canvas = nullptr;
        ZRCollectionView* collectionView = nullptr;
    };
    void setOutlets(const Outlets& outlets);
    // The one-time set-up once the outlets are connected.
    void awakeFromNib();

    ZRDropZoneView* canvas() const { return m_canvas; }
    QWidget* window() const { return m_window; }
    QWidget* windowLoadingIndicatorView() const { return m_windowLoadingIndicatorView; }
    int numberOfPowerAssertions() const { return int(m_powerAssertions.size()); }

    void cancelPowerAssertions();
    void showLoadingPopover();
    // Start, pause and clear on the touch bar, as the queue now stands.
    void updateTouchBarControls();

    void queueDidAddDownloader(ZRDownloader* downloader) override;
    void queueDidRemoveDownloader(ZRDownloader* downloader) override;
    void downloaderDidBegin(ZRDownloader* downloader) override;
    void downloaderDidFinish(ZRDownloader* downloader) override;
    void downloaderDidUpdateProgress(ZRDownloader* downloader, const ZRDownloader::Progress& progress) override;
    void updateStatisticsLabel() override;

    void linkProcessingDidBegin() override;
    void linkProcessingDidEnd(const QList<ZRProcessedURL>& failingToProcess) override;

    // The text for the support dialog when `links` were not recognised; the first one is
    // reported by itself, so only the others are listed.
    static QString supportRequestMessage(const QList<QUrl>& links);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _showTableView();
    void showDropZone(bool fadeGridIn);
    void stopPowerAssertions(const ZRDownloader* downloader);
    void _showSupportButtonHelpPopover(ZRDownloader* downloader);
    void _addFileToiTunes(ZRDownloader* downloader);
    void scheduleDoneCheck(ZRDownloader* downloader);
    void performDoneCheck(ZRDownloader* downloader, int generation);
    bool queueEndedWell() const;
    void setLoadingIndicatorVisible(bool visible);
    void respondToUnrecognizedLinks(const QList<QUrl>& links);
    // In automated mode a floating notice stands in for what would have been asked or shown.
    void showAutomatedModeNotice(const QString& message);
    void showCommunityIntegrationAlert(const QUrl& link, const QString& entry);
    void showUnrecognizedLinksAlert(const QList<QUrl>& links);
    void _handleLinkProcessingFailUserResponse(int response, const QList<QUrl>& links);
    void presentAlert(const ZRAlert& alert, std::function<void(const ZRAlertResult&)> completion);

    ZRProgressManager& m_hub;
    ZRDownloadsController& m_engine;
    // The shared services, read at each call: the delegate installs its own once the window exists.
    ZRMainWindowQueueServices& services() const;

    ZRMainWindowQueueServices* m_customServices;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_supportButton;
    QPointer<QLabel> m_loadingIndicatorLabel;
    QPointer<QProgressBar> m_loadingIndicatorView;
    QPointer<QWidget> m_windowLoadingIndicatorView;
    QPointer<ZRDropZoneView> m_canvas;
    bool m_didWakeFromNib = false;
    std::vector<std::unique_ptr<ZRPowerAssertion>> m_powerAssertions;
    // Done checks armed before the done actions last ran are stale: the computer slept or the
    // application is quitting, and they must not act again after a wake.
    int m_doneCheckGeneration = 0;
    int m_performedDoneCheckGeneration = 0;
};
