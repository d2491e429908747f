/*
 * Turns a history record into a card on screen and into the short texts shown with it. paint draws
 * from the model's roles alone, while detailsLine and host are static, so the values of those
 * roles can be prepared without a delegate. setCardWidth feeds sizeHint, and cardSize is the one
 * formula for the height. showInFolder stands apart and acts on the downloaded file.
 */
#include "ui/history/ZRHistoryCollectionViewItem.h"

#include "Platform/Workspace.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRSystemNotification.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ui/history/ZRHistoryListModel.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QUuid>

namespace {
const QColor cardColor(44, 44, 46);
const QColor titleColor(242, 242, 247);
const QColor detailsColor(174, 174, 178);
constexpr int padding = 8;

QRectF thumbnailRect(const QRect& card)
{
    return QRectF(card.left(), card.top(), card.width(), card.height() - ZRHistoryCollectionViewItem::textHeight);
}
} // namespace

QSize ZRHistoryCollectionViewItem::cardSize(int width)
{
    // A 16:9 picture plus the text strip: a width of 300 gives 168 + 64 = 232 in height.
    return QSize(width, width * 9 / 16 + textHeight);
}

QSize ZRHistoryCollectionViewItem::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The index plays no part: the view is set to uniform item sizes and relies on equal hints.
    return cardSize(m_cardWidth);
}

void ZRHistoryCollectionViewItem::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view paints its cards with a shared painter, so clip, pen and font must be put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(2, 2, -2, -2);
    QPainterPath outline;
    outline.addRoundedRect(card, cornerRadius, cornerRadius);
    painter->fillPath(outline, cardColor);

    // Only the top corners of the thumbnail are rounded; the text sits below it.
    const QRectF picture = thumbnailRect(card);
    // The union of a fully rounded rectangle and a plain lower half keeps the bottom corners
    // square.
    QPainterPath rounded;
    rounded.addRoundedRect(picture, cornerRadius, cornerRadius);
    QPainterPath lowerHalf;
    lowerHalf.addRect(picture.adjusted(0, picture.height() / 2, 0, 0));
    painter->setClipPath(rounded.united(lowerHalf));
    const QImage thumbnail = index.data(ZRHistoryListModel::ThumbnailRole).value<QImage>();
    if (thumbnail.isNull()) {
        painter->fillRect(picture, Qt::black);
        painter->setPen(detailsColor);
        painter->drawText(picture, Qt::AlignCenter, index.data(ZRHistoryListModel::HostRole).toString());
    } else {
        // Aspect fill: the picture covers the area and is cut at its sides.
        const QSizeF scaled = QSizeF(thumbnail.size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
        // Centred, so the clip path cuts the excess evenly: a 4:3 picture over 320x180 is scaled
        // to 320x240 and loses 30 above and below.
        const QRectF target(picture.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter->drawImage(target, thumbnail);
    }
    painter->setClipping(false);

    const QRect text(card.left() + padding, int(picture.bottom()) + 4, card.width() - 2 * padding, textHeight - 8);
    QFont titleFont = option.font;
    titleFont.setBold(true);
    painter->setFont(titleFont);
    painter->setPen(titleColor);
    const QFontMetrics titleMetrics(titleFont);
    const QRect titleRect(text.left(), text.top(), text.width(), titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleRect.width()));
    QFont detailsFont = option.font;
    detailsFont.setPointSizeF(option.font.pointSizeF() * 0.9);
    painter->setFont(detailsFont);
    painter->setPen(detailsColor);
    const QFontMetrics detailsMetrics(detailsFont);
    // Up to two lines, broken after a separator, so narrow cards keep every part.
    const QRect detailsRect(text.left(), titleRect.bottom() + 3, text.width(), 2 * detailsMetrics.lineSpacing());
    const QString details = index.data(ZRHistoryListModel::DetailsRole).toString();
    QString firstLine = details;
    QString secondLine;
    // Each pass moves the last part to the front of the second line: "A • B • C" becomes "A • B"
    // and "C", then "A" and "B • C". The loop stops when the first line fits or has no separator
    // left; what is still too wide is elided. The 3 is the separator's length.
    while (detailsMetrics.horizontalAdvance(firstLine) > detailsRect.width() && firstLine.contains(QStringLiteral(" \u2022 "))) {
        const qsizetype cut = firstLine.lastIndexOf(QStringLiteral(" \u2022 "));
        secondLine = firstLine.mid(cut + 3) + (secondLine.isEmpty() ? QString() : QStringLiteral(" \u2022 ") + secondLine);
        firstLine = firstLine.left(cut);
    }
    const QRect line(detailsRect.left(), detailsRect.top(), detailsRect.width(), detailsMetrics.lineSpacing());
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, detailsMetrics.elidedText(firstLine, Qt::ElideRight, line.width()));
    painter->drawText(line.translated(0, detailsMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
        detailsMetrics.elidedText(secondLine, Qt::ElideRight, line.width()));

    // The Active colour group keeps the outline's colour the same when the window loses focus.
    if (option.state & QStyle::State_Selected) {
        // Stroked inside the card so neighbouring cards never cover it.
        QPen pen(option.palette.color(QPalette::Active, QPalette::Highlight), 3);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(1.5, 1.5, -1.5, -1.5), cornerRadius + 2, cornerRadius + 2);
    }
    painter->restore();
}

QString ZRHistoryCollectionViewItem::host(const ZRCompletedDownloadRecord& record)
{
    // The choice depends on whether the referer is empty, not on whether it has a host.
    const QUrl source = record.refererURL.isEmpty() ? record.url : record.refererURL;
    return source.host();
}

QString ZRHistoryCollectionViewItem::detailsLine(const ZRCompletedDownloadRecord& record, const QLocale& locale)
{
    QStringList parts;
    if (record.dateCompleted.isValid())
        parts.append(locale.toString(record.dateCompleted.toLocalTime().date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + locale.toString(record.dateCompleted.toLocalTime().time(), QLocale::ShortFormat));
    if (const QString site = host(record); !site.isEmpty())
        parts.append(site);
    if (record.width >= 1 && record.height >= 1)
        parts.append(QStringLiteral("%1x%2").arg(record.width).arg(record.height));
    // paint breaks the line at this same separator, so the two must change together. Without a
    // valid date, a 1280x720 record from example.com gives "example.com • 1280x720"; one dimension
    // below 1 drops the pair.
    return parts.join(QStringLiteral(" \u2022 "));
}

void ZRHistoryCollectionViewItem::showInFolder(const ZRCompletedDownloadRecord& record)
{
    // Checked at the moment of use, since the file may have been moved or deleted after the
    // download; an empty path gets the same notice.
    if (!record.filePath.isEmpty() && QFileInfo::exists(record.filePath)) {
        Platform::Workspace::shared().reveal(record.filePath);
        return;
    }
    ZRSystemNotificationCenter::shared().show(ZRSystemNotification::withSystemImage(QStringLiteral("exclamationmark.triangle"),
        Localized("File not found."), std::nullopt, QUuid::createUuid().toString(QUuid::WithoutBraces)));
}
