/*
 * Draws the 256-pixel icon that shows queue progress by layering the plain icon, a white bar and a
 * copy of the icon with an arrow-shaped hole, so the bar shows only through the arrow. The default
 * constructor reads the window icon and the flag setting once and hands both to the second
 * constructor. The arrow's outline and the bar's constants depend on each other and must change
 * together.
 */
#include "ZRTrovikDockProgress.h"

#include "ZRApplicationPreferences.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {
// Centred on 128, the bar runs from x 72 to 184, and a full one from y 88 to 200. That covers the
// arrow, which lies within x 76 to 180 and y 93.5 to 196.
constexpr double barWidth = 112;
constexpr double barTop = 88;       // the bar's top edge, measured from the image's top
constexpr double barFullHeight = 112;

QImage loadApplicationIcon()
{
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(ZRTrovikDockProgress::imageSize, ZRTrovikDockProgress::imageSize).toImage();
    QImage image(ZRTrovikDockProgress::imageSize, ZRTrovikDockProgress::imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x2a, 0x6f, 0xdb));
    return image;
}
} // namespace

ZRTrovikDockProgress& ZRTrovikDockProgress::trovikDockIconProgress()
{
    // Built on the first call, which must come after the QGuiApplication exists because the
    // constructor makes a pixmap.
    static ZRTrovikDockProgress progress;
    return progress;
}

ZRTrovikDockProgress::ZRTrovikDockProgress()
    : ZRTrovikDockProgress(loadApplicationIcon(), ZRApplicationPreferences::showSolidarityWithUkraine())
{
}

ZRTrovikDockProgress::ZRTrovikDockProgress(const QImage& applicationIcon, bool flag)
    : showFlag(flag)
    , m_applicationIcon(applicationIcon.scaled(imageSize, imageSize).convertToFormat(QImage::Format_ARGB32_Premultiplied))
    , m_arrowShadow(QStringLiteral(":/icons/DockIconArrowShadow.png"))
{
    setApplicationIcon(QIcon(QPixmap::fromImage(m_applicationIcon)));
}

QImage ZRTrovikDockProgress::createProgressImage()
{
    QImage image(imageSize, imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF bounds(0, 0, imageSize, imageSize);
    painter.drawImage(bounds, m_applicationIcon);
    // The bar grows downwards: at 0.5 it is 56 high and ends at y 144. A missing value counts as
    // 0.
    if (showsProgress())
        painter.fillRect(QRectF(imageSize * 0.5 - barWidth / 2, barTop, barWidth, barFullHeight * progressValue().value_or(0)), Qt::white);
    painter.drawImage(bounds, iconWithArrowCutOut());
    if (!m_arrowShadow.isNull())
        painter.drawImage(bounds, m_arrowShadow);
    if (showFlag) {
        QFont font = painter.font();
        font.setPixelSize(196);
        painter.setFont(font);
        painter.drawText(bounds, Qt::AlignCenter, QString::fromUcs4(U"\U0001F1FA\U0001F1E6"));
    }
    return image;
}

QPainterPath ZRTrovikDockProgress::arrowPath()
{
    QPainterPath arrow;
    arrow.moveTo(76, 151.5);
    arrow.lineTo(128, 196);
    arrow.lineTo(180, 151.5);
    arrow.lineTo(156.5, 151.5);
    arrow.lineTo(156.5, 93.5);
    arrow.lineTo(99.5, 93.5);
    arrow.lineTo(99.5, 151.5);
    arrow.closeSubpath();
    return arrow;
}

const QImage& ZRTrovikDockProgress::iconWithArrowCutOut() const
{
    // Built on first use and then kept, since the icon it is cut from is set only in the
    // constructor.
    if (m_cutOutIcon.isNull()) {
        m_cutOutIcon = QImage(imageSize, imageSize, QImage::Format_ARGB32_Premultiplied);
        m_cutOutIcon.fill(Qt::transparent);
        QPainterPath everythingButArrow;
        everythingButArrow.addRect(0, 0, imageSize, imageSize);
        everythingButArrow = everythingButArrow.subtracted(arrowPath());
        QPainter painter(&m_cutOutIcon);
        painter.setClipPath(everythingButArrow);
        painter.drawImage(QRectF(0, 0, imageSize, imageSize), m_applicationIcon);
    }
    return m_cutOutIcon;
}
