/*
 * Shows the tool tip itself on entry, below the button's lower left corner, instead of waiting for
 * Qt's usual delay, and hides it on leaving.
 */
#include "PlomtideUI/PTTooltipButton.h"

#include <QEnterEvent>
#include <QToolTip>

PTTooltipButton::PTTooltipButton(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
}

void PTTooltipButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    if (!toolTip().isEmpty())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), toolTip(), this);
}

void PTTooltipButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    QToolTip::hideText();
}
