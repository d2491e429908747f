#pragma once

#include "PlomtideUI/PTDropZoneView.h"

class QMenu;

// The main window's drop zone: takes dropped and pasted links, shown in full while the queue
// is empty and as an invisible overlay over the grid otherwise.
class ZRDropZoneView : public PTDropZoneView {
    Q_OBJECT
public:
    explicit ZRDropZoneView(QWidget* parent = nullptr);

    // The context menu: none when the clipboard holds no text or link. The caller owns it.
    QMenu* menuForEvent(const QMimeData* clipboard) const;

protected:
    Qt::DropAction dragOperation(const QMimeData* data) const override;
    bool processContents(const QMimeData* data) override;
    QPixmap backgroundImage() const override;
    QString helpOverlayText() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
