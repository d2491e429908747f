#pragma once

#include <QStringList>
#include <QWidget>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;

// A plain view that takes dropped links, and the one acceptance rule of every link drop target
// (the queue's grid, the drop zone, the history, the popover): copy when the drag offers plain
// text or a readable URL, nothing otherwise.
class ZRLinkAcceptingView : public QWidget {
    Q_OBJECT
public:
    explicit ZRLinkAcceptingView(QWidget* parent = nullptr);

    // The types a link drop target takes: plain text and the URL list.
    static QStringList pasteboardTypes();
    static Qt::DropAction dragOperation(const QMimeData* data);

    // For any drop target: accepts or ignores an entering or moving drag by the rule.
    static bool acceptDrag(QDragMoveEvent* event);
    // Hands the dropped content to link intake; the drop counts only when intake took it.
    static bool performDrop(QDropEvent* event);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
