/*
 * A title label that takes mouse events only while a double-click action is set, and otherwise
 * lets them through to the widget beneath.
 */
#include "ZRDownloadTitleTextField.h"

#include <QMouseEvent>

ZRDownloadTitleTextField::ZRDownloadTitleTextField(QWidget* parent)
    : ZRElidingLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZRDownloadTitleTextField::setDoubleAction(Action action)
{
    m_doubleAction = std::move(action);
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_doubleAction);
}

void ZRDownloadTitleTextField::mousePressEvent(QMouseEvent* event)
{
    // Qt sends press, release, double click, release. Clearing the flag here means only the last
    // release finds it set.
    m_inDoubleClick = false;
    ZRElidingLabel::mousePressEvent(event);
}

void ZRDownloadTitleTextField::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_inDoubleClick = true;
    event->accept();
}

// The release of the second click sends the action; the label itself never sees a release.
void ZRDownloadTitleTextField::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool sends = m_inDoubleClick && m_doubleAction;
    m_inDoubleClick = false;
    if (sends)
        m_doubleAction(this);
}
