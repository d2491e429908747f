#include "WindowDraggingVisualEffectView.h"

#include "PlomtideUI/PTWindowDragging.h"

#include <QMouseEvent>

// Accepted so that the drag that follows comes here.
void WindowDraggingVisualEffectView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void WindowDraggingVisualEffectView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragWindow(this, event))
        ZRView::mouseMoveEvent(event);
}
