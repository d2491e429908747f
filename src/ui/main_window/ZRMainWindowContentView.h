#pragma once

#include "ZRQueueManagerBase.h"

#include <QWidget>

class ZRDropZoneView;
class ZRMainWindowQueueManager;
class ZRMainWindowQueueServices;

// The main window's content: the support button and the link-processing indicator at the top,
// the drop zone beneath the queue's grid, the statistics line at the bottom, and the
// controller that connects them to the engine's queue.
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

private:
    void build(ZRMainWindowQueueManager* manager);

    ZRMainWindowQueueManager* m_queueManager = nullptr;
    ZRDropZoneView* m_canvas = nullptr;
    ZRCollectionView* m_grid = nullptr;
    QWidget* m_supportButton = nullptr;
};
