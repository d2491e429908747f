#pragma once

#include "ZRQueueManagerBase.h"

#include <QWidget>

class QLabel;
class QToolButton;
class ZRDropZoneView;
class ZRMainWindowQueueManager;
class ZRMainWindowQueueServices;

// The main window's content: the support button and the link-processing indicator at the top,
// the drop zone beneath the queue's grid, the bar at the bottom with the add button, the
// statistics line and the history and guided-extraction buttons, and the controller that
// connects them to the engine's queue.
class ZRMainWindowContentView : public QWidget {
    Q_OBJECT
public:
    // Over the shared hub and engine queue.
    explicit ZRMainWindowContentView(QWidget* parent = nullptr);
    ZRMainWindowContentView(ZRProgressManager& hub, ZRDownloadsController& controller, ZRQueueManagerBase::Hooks hooks,
        ZRMainWindowQueueServices* services, QWidget* parent = nullptr);

    ZRMainWindowQueueManager* queueManager() const { return m_queueManager; }
    ZRDropZoneView* canvas() const { return m_canvas; }
    ZRCollectionView* grid() const { return m_grid; }
    QWidget* supportButton() const { return m_supportButton; }
    QToolButton* loadFromPasteboardButton() const { return m_loadFromPasteboardButton; }
    QToolButton* historyButton() const { return m_historyButton; }
    QToolButton* userGuidedExtractionButton() const { return m_userGuidedExtractionButton; }

private:
    void build(ZRMainWindowQueueManager* manager);
    QWidget* makeAccessoryBar(ZRMainWindowQueueManager* manager, QLabel* statistics);

    ZRMainWindowQueueManager* m_queueManager = nullptr;
    ZRDropZoneView* m_canvas = nullptr;
    ZRCollectionView* m_grid = nullptr;
    QWidget* m_supportButton = nullptr;
    QToolButton* m_loadFromPasteboardButton = nullptr;
    QToolButton* m_historyButton = nullptr;
    QToolButton* m_userGuidedExtractionButton = nullptr;
};
