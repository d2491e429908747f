#pragma once

#include <QListView>

// The history's grid of cards. A click selects the way the history wants it (Ctrl flips one
// card, Shift extends from the selection to the card), Ctrl+Backspace and Delete ask for the
// selection's removal, and the cards fill columns of 300 to 600 pixels.
class ZRCompletedDownloadsCollectionView : public QListView {
    Q_OBJECT
public:
    explicit ZRCompletedDownloadsCollectionView(QWidget* parent = nullptr);

    // The rows selected after a click on `row`, given the rows selected before (anchor first).
    static QList<int> selectionAfterClick(const QList<int>& selection, int row, Qt::KeyboardModifiers modifiers);
    void toggleSelection(int row, Qt::KeyboardModifiers modifiers);
    QList<int> selectedRows() const;
    // The width of a card for a viewport width.
    static int columnWidth(int viewportWidth);
    static constexpr int spacing = 10;

signals:
    void removeSelectionRequested();
    void cardMenuRequested(int row, const QPoint& globalPosition);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateCardSize();
};
