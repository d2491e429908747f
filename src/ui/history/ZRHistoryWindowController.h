#pragma once

#include "ui/main_window/ZRQueueStateObserver.h"

#include <QObject>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The window listing completed downloads, newest first. Its window is made on the first
// showWindow(); from then on it follows the queue and reloads when a download finishes.
class ZRHistoryWindowController : public QObject, public ZRQueueStateObserver {
    Q_OBJECT
public:
    static ZRHistoryWindowController& shared();
    ~ZRHistoryWindowController() override;

    void showWindow();
    // Null until the window has loaded.
    QWidget* window() const { return m_window.get(); }
    QTreeWidget* list() const { return m_list; }
    // Reads the completed downloads again.
    void reloadRecords();

    void queueDidAddDownloader(ZRDownloader*) override {}
    void queueDidRemoveDownloader(ZRDownloader*) override {}
    void queueDidFinishDownload(ZRDownloader* downloader) override;

    enum Column { TitleColumn, DateColumn, FileColumn };

private:
    ZRHistoryWindowController() = default;
    void windowDidLoad();
    void revealFile(QTreeWidgetItem* item);

    std::unique_ptr<QWidget> m_window;
    QTreeWidget* m_list = nullptr;
};
