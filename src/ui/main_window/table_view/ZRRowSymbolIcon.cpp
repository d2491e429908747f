/*
 * Asks the system images for an icon by name and, when that gives none, paints a white glyph on a
 * transparent pixmap. drawGlyph works in the pixmap's own 32 by 32 coordinates. A name without a
 * branch there paints nothing, so the icon is then blank but not null.
 */
#include "ZRRowSymbolIcon.h"

#include "ZRCoreUI/ZRSystemImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// The glyph coordinates are written for this size; changing it alone would crop or misplace them.
constexpr int side = 32;

void drawGlyph(QPainter& p, const QString& name)
{
    // The default for outlines; branches that fill a polygon or dots switch to a white brush
    // without a pen.
    const QPen line(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("play")) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({ QPointF(10, 6), QPointF(26, 16), QPointF(10, 26) }));
    } else if (name == QLatin1String("pause")) {
        p.fillRect(QRectF(9, 7, 5, 18), Qt::white);
        p.fillRect(QRectF(18, 7, 5, 18), Qt::white);
    } else if (name == QLatin1String("stop")) {
        p.fillRect(QRectF(8, 8, 16, 16), Qt::white);
    } else if (name == QLatin1String("magnifyingglass")) {
        p.drawEllipse(QRectF(6, 6, 14, 14));
        p.drawLine(QPointF(18, 18), QPointF(26, 26));
    } else if (name == QLatin1String("exclamationmark.triangle")) {
        p.drawPolygon(QPolygonF({ QPointF(16, 5), QPointF(28, 26), QPointF(4, 26) }));
        p.drawLine(QPointF(16, 12), QPointF(16, 19));
        // A point takes the pen's width and round cap, so it shows as a dot 2.6 across.
        p.drawPoint(QPointF(16, 23));
    } else if (name == QLatin1String("exclamationmark.arrow.triangle.2.circlepath")) {
        // Angles are in sixteenths of a degree: the arc starts at 30 degrees and sweeps 300
        // counterclockwise, leaving a 60 degree gap at the right. The arrowhead sits at the gap's
        // upper end.
        p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({ QPointF(22, 3), QPointF(28, 10), QPointF(20, 12) }));
    } else if (name == QLatin1String("xmark.circle")) {
        p.drawEllipse(QRectF(5, 5, 22, 22));
        p.drawLine(QPointF(12, 12), QPointF(20, 20));
        p.drawLine(QPointF(20, 12), QPointF(12, 20));
    } else if (name == QLatin1String("ellipsis.circle")) {
        p.drawEllipse(QRectF(5, 5, 22, 22));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (qreal x : { 11.0, 16.0, 21.0 })
            p.drawEllipse(QPointF(x, 16), 1.6, 1.6);
    } else if (name == QLatin1String("captions.bubble")) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(4, 6, 24, 16), 4, 4);
        bubble.moveTo(10, 22);
        bubble.lineTo(8, 28);
        bubble.lineTo(15, 22);
        p.drawPath(bubble);
        p.drawLine(QPointF(9, 12), QPointF(18, 12));
        p.drawLine(QPointF(9, 16), QPointF(22, 16));
    }
}
} // namespace

QIcon ZRRowSymbolIcon::icon(const QString& systemImageName)
{
    const QIcon themed = ZRSystemImage::icon(systemImageName);
    if (!themed.isNull())
        return themed;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGlyph(painter, systemImageName);
    // Ends painting before the icon takes the pixmap, which no painter may be using by then.
    painter.end();
    return QIcon(pixmap);
}
