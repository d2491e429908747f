#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Paints one cell of the images grid: the picture fitted into the cell, a spinner while it
// loads, the broken-image picture when it cannot be read; under the pointer a dark overlay
// with the size pill and a round download button.
class ZRUGEImageItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr QSize cellSize { 168, 132 };
    static constexpr int cornerRadius = 8;

    // The picture for images that cannot be read, from the application's assets.
    static const QImage& brokenImage();

    // The cell under the pointer, or an invalid index.
    QPersistentModelIndex hoveredIndex() const { return m_hovered; }
    void setHoveredIndex(const QModelIndex& index) { m_hovered = index; }
    // Where the download button sits in a cell.
    static QRect downloadButtonRect(const QRect& cell);
    // Turns the spinners of loading cells on.
    void advanceSpinner() { m_spinnerPhase = (m_spinnerPhase + 30) % 360; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

Q_SIGNALS:
    void downloadRequested(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

private:
    void paintOverlay(QPainter* painter, const QRect& cell, const QModelIndex& index) const;
    void paintSpinner(QPainter* painter, const QRect& cell) const;

    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_pressed;
    int m_spinnerPhase = 0;
};
