/*
 * Draws its text on one line, shortened on the right to the current width at each paint, while
 * text() keeps the full string.
 */
#include "ZRElidingLabel.h"

#include <QPainter>

ZRElidingLabel::ZRElidingLabel(QWidget* parent)
    : QLabel(parent)
{
    // Together with the zero minimum width below, this lets a layout shrink the label.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ZRElidingLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

QString ZRElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ZRElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}
