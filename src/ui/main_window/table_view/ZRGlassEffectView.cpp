/*
 * Paints a translucent rounded panel from a cached pixmap and clips the single content view to the
 * same radius. Changes of size, tint or radius empty the pixmap, and the next paint rebuilds it
 * through background(). The mask depends on the content's size and the radius, so a resize, a new
 * radius and a new content view recompute it.
 */
#include "ZRGlassEffectView.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ZRGlassEffectView::ZRGlassEffectView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ZRGlassEffectView::setContentView(QWidget* view)
{
    if (m_contentView == view)
        return;
    if (m_contentView)
        layout()->removeWidget(m_contentView);
    m_contentView = view;
    if (view)
        layout()->addWidget(view);
    updateContentMask();
}

void ZRGlassEffectView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_background = {};
    updateContentMask();
}

void ZRGlassEffectView::updateContentMask()
{
    if (!m_contentView)
        return;
    // Applies pending layout now; otherwise the content could still have its old size and get a
    // mask for that.
    layout()->activate();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(m_contentView->rect()), m_cornerRadius, m_cornerRadius);
    m_contentView->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void ZRGlassEffectView::setTintColor(const std::optional<QColor>& color)
{
    if (m_tintColor == color)
        return;
    m_tintColor = color;
    m_background = {};
    update();
}

void ZRGlassEffectView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    m_background = {};
    updateContentMask();
    update();
}

const QPixmap& ZRGlassEffectView::background()
{
    const qreal scale = devicePixelRatioF();
    // A null pixmap means something changed; a differing scale means the pixels were made for
    // another display density.
    if (!m_background.isNull() && m_background.devicePixelRatio() == scale)
        return m_background;
    m_background = QPixmap(size() * scale);
    m_background.setDevicePixelRatio(scale);
    m_background.fill(Qt::transparent);
    QPainter painter(&m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inward on each side keeps the 1-wide outline, which is centred on the path,
    // whole inside the pixmap.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, QColor(255, 255, 255, 38));
    if (m_tintColor)
        painter.fillPath(shape, *m_tintColor);
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
    painter.drawPath(shape);
    return m_background;
}

void ZRGlassEffectView::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(QPoint(0, 0), background());
}
