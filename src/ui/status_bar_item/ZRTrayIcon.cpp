/*
 * Draws the tray picture, its icon in several sizes and its tooltip from a progress value, without
 * keeping any state. showsProgress() decides for both picture and tooltip whether downloads count
 * as running, so the two change together. image() works on a 64-unit grid scaled to the pixel
 * size, and icon() paints each size anew instead of shrinking one picture.
 */
#include "ui/status_bar_item/ZRTrayIcon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// The application icon's arrow, on a 64-point grid.
QPainterPath arrow()
{
    QPainterPath path;
    path.moveTo(17, 30);
    path.lineTo(32, 45);
    path.lineTo(47, 30);
    path.lineTo(39, 30);
    path.lineTo(39, 8);
    path.lineTo(25, 8);
    path.lineTo(25, 30);
    path.closeSubpath();
    return path;
}

// Below the arrow: a tray line while idle, the progress track while downloads run.
const QRectF trayLine(8, 50, 48, 8);

// Light or dark, whichever stands out against the glyph, so it reads on any panel.
QColor haloFor(const QColor& color) { return color.lightnessF() > 0.5 ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 170); }

void fillWithHalo(QPainter& painter, const QPainterPath& shape, const QColor& color)
{
    // Lightness ignores alpha, so the faint track gets the same halo as the solid arrow. The
    // active colour's lightness is about 0.47, which selects the light halo.
    painter.strokePath(shape, QPen(haloFor(color), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(shape, color);
}
} // namespace

namespace ZRTrayIcon {

QColor activeColor() { return QColor(0x2f, 0xc1, 0xa8); }

// 0, 1 and NaN all count as idle, since NaN fails both comparisons.
bool showsProgress(double progress) { return progress > 0 && progress < 1; }

QImage image(int size, double progress, const QColor& textColor, bool showFlag)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    const bool running = showsProgress(progress);
    const QColor color = running ? activeColor() : textColor;
    fillWithHalo(painter, arrow(), color);
    QPainterPath line;
    line.addRoundedRect(trayLine, 4, 4);
    if (running) {
        QColor track = color;
        track.setAlpha(80);
        fillWithHalo(painter, line, track);
        QPainterPath done;
        // At 0.25 the bar covers 12 of the track's 48 units. It needs no halo of its own, as the
        // track has already drawn one.
        done.addRoundedRect(QRectF(trayLine.x(), trayLine.y(), trayLine.width() * progress, trayLine.height()), 4, 4);
        painter.fillPath(done, color);
    } else {
        fillWithHalo(painter, line, color);
    }
    if (showFlag) {
        QFont font;
        font.setPixelSize(26);
        painter.setFont(font);
        painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QString::fromUcs4(U"\U0001F1FA\U0001F1E6"));
    }
    return picture;
}

QIcon icon(double progress, const QColor& textColor, bool showFlag)
{
    QIcon result;
    for (const int size : { 16, 22, 24, 32, 48, 64 })
        result.addPixmap(QPixmap::fromImage(image(size, progress, textColor, showFlag)));
    return result;
}

QString toolTip(double progress)
{
    if (!showsProgress(progress))
        return QStringLiteral("Trovik");
    // Truncated, so 0.999 reads 99% and 100% never appears.
    return QStringLiteral("Trovik – %1%").arg(int(std::trunc(progress * 100)));
}

} // namespace ZRTrayIcon
