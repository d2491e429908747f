/*
 * Measures and paints one badge. cellSize tells the caller how large a frame to reserve, and draw
 * fills the frame it is given; both use badgeFont, so the painted text fits the measured width.
 */
#include "ZRFormatTextAttachmentCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
// The sum of both sides: centring the text leaves 4 on its left and 4 on its right.
constexpr qreal horizontalPadding = 8;
constexpr qreal verticalOffset = 3;
constexpr qreal badgeCornerRadius = 2;
} // namespace

ZRFormatTextAttachmentCell::ZRFormatTextAttachmentCell(const QString& string)
    : m_string(string)
{
}

QFont ZRFormatTextAttachmentCell::badgeFont()
{
    QFont font;
    font.setPointSizeF(11);
    font.setBold(true);
    return font;
}

QSizeF ZRFormatTextAttachmentCell::cellSize() const
{
    const QFontMetricsF metrics(badgeFont());
    return QSizeF(metrics.horizontalAdvance(m_string) + horizontalPadding, metrics.height());
}

void ZRFormatTextAttachmentCell::draw(QPainter& painter, const QRectF& cellFrame) const
{
    // Moves the badge down 3, so a caller that wants it centred must pass a frame 3 higher.
    const QRectF badge = cellFrame.translated(0, verticalOffset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(badge, badgeCornerRadius, badgeCornerRadius);
    painter.fillPath(shape, QColor(Qt::darkGray));
    painter.setFont(badgeFont());
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, m_string);
    painter.restore();
}
