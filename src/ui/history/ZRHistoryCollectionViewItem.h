#pragma once

#include "TrovikCore/history/ZRCompletedDownloadsController.h"

#include <QLocale>
#include <QStyledItemDelegate>

// Draws one history record as a card: the thumbnail (or the site on black), the title and the
// details line, with the accent outline when selected. One delegate paints every card.
class ZRHistoryCollectionViewItem : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card's size for a column width.
    static QSize cardSize(int width);
    static constexpr int preferredColumnWidth = 300;
    static constexpr int maximumColumnWidth = 600;
    static constexpr qreal cornerRadius = 5;
    static constexpr int textHeight = 64;

    // Date, site and dimensions joined by " • ", parts that are not known left out.
    static QString detailsLine(const ZRCompletedDownloadRecord& record, const QLocale& locale);
    // The referer's host, else the page's; empty when neither has one.
    static QString host(const ZRCompletedDownloadRecord& record);
    // Shows the downloaded file in the file manager, or says "File not found.".
    static void showInFolder(const ZRCompletedDownloadRecord& record);

    void setCardWidth(int width) { m_cardWidth = width; }

private:
    int m_cardWidth = preferredColumnWidth;
};
