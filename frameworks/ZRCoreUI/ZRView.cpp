/*
 * Paints the whole widget in the stored colour and schedules a repaint whenever the colour is set.
 */
#include "ZRCoreUI/ZRView.h"

#include <QPainter>

ZRView::ZRView(QWidget* parent)
    : QWidget(parent)
{
}

void ZRView::setFillColor(const QColor& color)
{
    m_fillColor = color;
    update();
}

void ZRView::paintEvent(QPaintEvent*)
{
    if (!m_fillColor.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_fillColor);
}
