#pragma once

#include <QStyledItemDelegate>

// An item delegate that draws its rows' text itself: the style draws the row's background,
// selection and focus, without the text.
class ZRCustomTextItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
