#pragma once

#include "ZRCollectionView.h"
#include "ZRDownloaderProgressObserver.h"
#include "ZRQueueStateObserver.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QLabel;
class QMimeData;
class QScrollArea;
class QWidget;
class ZRDownloadsController;
class ZRProgressManager;

// The sorted mirror of the engine's queue behind every queue view: filled only by the hub's
// add and remove callbacks, sorted by the user's criterion, and the data source of its
// collection view. Subclasses (the main window's and the popover's) add their own behaviour.
class ZRQueueManagerBase : public QObject,
                           public ZRDownloaderProgressObserver,
                           public ZRQueueStateObserver,
                           public ZRCollectionView::DataSource {
    Q_OBJECT
public:
    class Layout;

    // What belongs to other parts of the application; apart from the rows, each does nothing until it is set.
    struct Hooks {
        // Makes and binds the queue rows; by default the queue row of the main window.
        ZRCollectionView::ItemFactory makeRow;
        std::function<void(QWidget* row, ZRDownloader* downloader)> bindRow;
        // Takes links from the clipboard; false when it took nothing.
        std::function<bool(const QMimeData*)> handlePasteboardContent;
        std::function<void()> openURLsSheet;
        std::function<void()> openHistory;
        std::function<void()> openUserGuidedExtraction;
        std::function<QDateTime()> clock;
    };

    static constexpr int coalescedSortMilliseconds = 250;
    static constexpr qint64 statisticsIntervalMilliseconds = 500;

    explicit ZRQueueManagerBase(QObject* parent = nullptr);
    ZRQueueManagerBase(ZRProgressManager& hub, ZRDownloadsController& controller, Hooks hooks = {}, QObject* parent = nullptr);
    ~ZRQueueManagerBase() override;

    // The outlets; the set-up runs once, when the collection view is given.
    void setCollectionView(ZRCollectionView* collectionView);
    ZRCollectionView* collectionView() const { return m_collectionView; }
    Layout* layout() const { return m_layout.get(); }
    void setStatisticsLabel(QLabel* label);
    void setLoadFromPasteboardButton(QWidget* button);
    void setTitleBarBlurView(QWidget* view);

    const QList<ZRDownloader*>& downloaders() const { return m_downloaders; }

    virtual void updateStatisticsLabel();
    void sortDownloaders(bool applyTableAnimation);
    // After a download began or ended: a re-sort where the order depends on it.
    void sortAfterStateChange();

    // Actions of the accessory bar.
    void loadFromPasteboard();
    void openHistory();
    void openUserGuidedExtraction();
    void pasteboardDidChange();
    // The blur under the title bar for a scroll position: none while hidden, else its opacity.
    static std::optional<double> titleBarBlurOpacity(double visibleTop, double topInset);

    void queueDidAddDownloader(ZRDownloader* downloader) override;
    void queueDidRemoveDownloader(ZRDownloader* downloader) override;
    void queueDidFinishDownload(ZRDownloader*) override {}
    void downloaderDidBegin(ZRDownloader* downloader) override;
    void downloaderDidFinish(ZRDownloader* downloader) override;
    void downloaderDidUpdateMetadata(ZRDownloader*, const ZRDownloader::Metadata&) override {}
    void downloaderDidUpdateProgress(ZRDownloader* downloader, const ZRDownloader::Progress& progress) override;
    void downloaderDidUpdateState(ZRDownloader* downloader, ZRDownloader::State state) override;

    int numberOfItems(const ZRCollectionView* view) const override;
    void configureItem(ZRCollectionView* view, QWidget* item, int index) override;
    bool canDragItems(const QList<int>& indexes) const override;
    std::optional<QUrl> fileURLForDragging(int index) const override;

Q_SIGNALS:
    // After every sort, with whether the order changed.
    void downloadersSorted(bool orderChanged);

private:
    void performCoalescedProgressSort();
    void applyTableAnimation(const QList<ZRDownloader*>& oldOrder);
    bool isFinishedWithoutError(int index) const;
    QDateTime now() const;

    ZRProgressManager& m_hub;
    ZRDownloadsController& m_controller;
    Hooks m_hooks;
    QList<ZRDownloader*> m_downloaders;
    QDateTime m_lastStatisticsUpdate;
    QTimer m_statisticsTimer;
    QTimer m_rowAnimationTimer;
    QPointer<ZRCollectionView> m_collectionView;
    QPointer<QLabel> m_statisticsLabel;
    QPointer<QWidget> m_loadFromPasteboardButton;
    QPointer<QWidget> m_titleBarBlurView;
    std::unique_ptr<Layout> m_layout;
};
