#pragma once

#include <QMainWindow>
#include <QPointer>

class ZRDropZoneView;
class ZRMainWindowQueueManager;

// The main window. Closing it is a quit request that the application delegate answers.
class ZRMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ZRMainWindow(QWidget* parent = nullptr);

    void bringToFront();

    // Builds the drop zone, the grid and their controller in the window over the shared engine queue.
    void loadQueueView();
    ZRMainWindowQueueManager* queueManager() const;
    // The window's drop zone, once loaded.
    QPointer<ZRDropZoneView> canvas;

    // Paste hands the clipboard to link intake; what it finds there is its concern.
    void paste();

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<ZRMainWindowQueueManager> m_queueManager;
};
