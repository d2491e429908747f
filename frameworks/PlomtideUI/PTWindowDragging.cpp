/*
 * Hands a left-button drag to the window system, refusing when the window has no native handle
 * yet.
 */
#include "PlomtideUI/PTWindowDragging.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool dragWindow(QWidget* view, const QMouseEvent* event)
{
    if (!view || !event || !(event->buttons() & Qt::LeftButton))
        return false;
    QWindow* handle = view->window()->windowHandle();
    return handle && handle->startSystemMove();
}
