#pragma once

#include "ui/main_window/ZRLinkProcessingProgressObserver.h"
#include "ui/main_window/ZRQueueStateObserver.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QToolButton;
class ZRCollectionView;
class ZRDownloadCollectionViewItemProgressIndicator;
class ZRDownloadsController;
class ZRProgressManager;
class ZRSimpleRowQueueManager;
class ZRStatusBarItemPopover;

// The popover's content: a one-column queue, a picture while the queue is empty, a line while
// links are processed, the queue's statistics and the action menu. Its height follows the
// number of rows, up to a cap.
class ZRStatusBarItemPopoverContentViewController : public QWidget,
                                                    public ZRLinkProcessingProgressObserver,
                                                    public ZRQueueStateObserver {
    Q_OBJECT
public:
    // What the menu does that belongs to the application; the delegate hands them over at launch.
    struct Actions {
        std::function<void()> addFromPasteboard;
        std::function<void()> start;
        std::function<void()> pauseAllDownloaders;
        std::function<void()> clearFinishedDownloads;
        std::function<void()> clearInactiveDownloads;
        std::function<void()> delayedStart;
        std::function<void()> importFromFile;
        std::function<void()> showUserGuidedExtraction;
        std::function<void()> showHistory;
        std::function<void()> showLoginBrowser;
        std::function<void()> showMainWindow;
        std::function<void()> preferences;
        std::function<void()> checkForUpdates;
        std::function<void()> showReleaseNotes;
        std::function<void()> showSupport;
        std::function<void()> aboutTrovik;
        std::function<void()> quit;
    };

    static constexpr int contentWidth = 400;
    static constexpr int emptyHeight = 180;
    static constexpr int maximumHeight = 700;

    // Space above and below the rows.
    struct Margins {
        int top = 0;
        int bottom = 0;
    };
    // The popover's height for `itemCount` rows: the rows with their spacing between the
    // margins, the top margin and the empty view without rows, never more than the cap.
    static int contentHeight(int itemCount, bool thumbnailsDisabled, qreal interItemSpacing, const Margins& margins);

    ZRStatusBarItemPopoverContentViewController(ZRProgressManager& hub, ZRDownloadsController& controller,
        Actions actions = {}, QWidget* parent = nullptr);
    ~ZRStatusBarItemPopoverContentViewController() override;

    void setActions(Actions actions) { m_actions = std::move(actions); }
    // The popover that shows this content; set by the item view.
    QPointer<ZRStatusBarItemPopover> enclosingPopover;

    Margins margins() const;
    void updateContentSize();

    // The action menu, built afresh each time it opens.
    QMenu* menu() const { return m_menu; }
    void rebuildMenu();

    ZRSimpleRowQueueManager* queueManager() const { return m_queueManager; }
    ZRCollectionView* collectionView() const { return m_collectionView; }
    QWidget* noDownloadsView() const { return m_noDownloadsView; }
    QWidget* linkProcessingIndicatorView() const { return m_linkProcessingIndicatorView; }
    QLabel* linkProcessingLabel() const { return m_linkProcessingLabel; }
    QToolButton* menuButton() const { return m_menuButton; }

    void queueDidAddDownloader(ZRDownloader* downloader) override;
    void queueDidRemoveDownloader(ZRDownloader* downloader) override;
    void queueDidFinishDownload(ZRDownloader*) override {}
    void linkProcessingDidBegin() override;
    void linkProcessingDidEnd(const QList<ZRProcessedURL>& failingToProcess) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void viewDidLoad();
    QWidget* makeTopBar(QWidget* parent);
    QWidget* makeNoDownloadsView(QWidget* parent);
    QWidget* makeStatisticsBar(QWidget* parent, QLabel* statistics);
    void addDebugMenu();
    void run(const std::function<void()>& action, bool closesPopover);
    void updateNoDownloadsView();

    ZRProgressManager& m_hub;
    ZRDownloadsController& m_controller;
    Actions m_actions;
    ZRSimpleRowQueueManager* m_queueManager = nullptr;
    ZRCollectionView* m_collectionView = nullptr;
    QWidget* m_linkProcessingIndicatorView = nullptr;
    QLabel* m_linkProcessingLabel = nullptr;
    ZRDownloadCollectionViewItemProgressIndicator* m_linkProcessingProgressView = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<QMenu> m_debugMenu;
    QToolButton* m_menuButton = nullptr;
    QLabel* m_noDownloadsImageView = nullptr;
    QWidget* m_noDownloadsView = nullptr;
    QWidget* m_statisticsBar = nullptr;
};
