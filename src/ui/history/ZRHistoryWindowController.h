#pragma once

#include "ZRCoreUI/ZROperationProgressWindowController.h"
#include "ui/history/ZRHistoryOperations.h"
#include "ui/main_window/ZRQueueStateObserver.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QWidget;
class ZRCompletedDownloadsCollectionView;
class ZRHistoryListModel;

// The window of completed downloads: a grid of cards, newest first, with a filter, the card
// actions, Clear, the add-from-queue menu and the XML export and import. Its window is made
// on the first showWindow(); from then on it reloads when a download finishes.
class ZRHistoryWindowController : public QObject, public ZRQueueStateObserver {
    Q_OBJECT
public:
    static ZRHistoryWindowController& shared();
    ~ZRHistoryWindowController() override;

    void showWindow();
    // Null until the window has loaded.
    QWidget* window() const { return m_window.get(); }
    ZRCompletedDownloadsCollectionView* collectionView() const { return m_collectionView; }
    ZRHistoryListModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_searchField; }
    QMenu* addFromQueueSubmenu() const { return m_addFromQueueSubmenu; }
    QLabel* noDownloadsLabel() const { return m_noDownloadsLabel; }

    void reloadRecords();
    void search();
    void clear();
    void removeSelection();
    // Rebuilds the add-from-queue menu from the queue as it is now.
    void menuWillOpen();

    // Card actions, by row of the grid.
    void copyDownloadURL(int row);
    void openInBrowser(int row);
    void redownload(int row);
    void remove(int row);
    void showInFinder(int row);

    // The image question, the save panel, then the export.
    void exportHistory();
    // The open panel, then the import.
    void importFromXML();
    void exportTo(const QUrl& url, bool includeImages);
    void importFrom(const QUrl& url);
    ZRHistoryOperation* runningOperation() const { return m_operation; }
    ZROperationProgressWindowController* operationProgressWindowController() const { return m_operationProgressWindowController; }

    enum class Panel { Save, Open };
    // Answers the file the user picked, or nothing. Tests put their own in place of the dialog.
    using FilePanel = std::function<std::optional<QUrl>(QWidget* window, Panel panel)>;
    void setFilePanel(FilePanel panel) { m_filePanel = std::move(panel); }

    static inline const QString suggestedExportName = QStringLiteral("Trovik History Export.xml");

    void queueDidAddDownloader(ZRDownloader*) override {}
    void queueDidRemoveDownloader(ZRDownloader*) override {}
    void queueDidFinishDownload(ZRDownloader* downloader) override;

private:
    ZRHistoryWindowController();
    void windowDidLoad();
    QWidget* makeToolbar();
    void showCardMenu(int row, const QPoint& globalPosition);
    void beginOperation(ZRHistoryOperation* operation, bool reloadsAtEnd);
    void updatePlaceholder();

    std::unique_ptr<QWidget> m_window;
    ZRCompletedDownloadsCollectionView* m_collectionView = nullptr;
    ZRHistoryListModel* m_model = nullptr;
    QLineEdit* m_searchField = nullptr;
    QMenu* m_addFromQueueSubmenu = nullptr;
    QLabel* m_noDownloadsLabel = nullptr;
    QPointer<ZRHistoryOperation> m_operation;
    QPointer<ZROperationProgressWindowController> m_operationProgressWindowController;
    FilePanel m_filePanel;
};
