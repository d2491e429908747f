#pragma once

class QMouseEvent;
class QWidget;

// Lets the window manager move the window of `view`, as a title bar would; call it from a
// mouse press or drag handler. Returns false when the event is no left-button drag or the
// platform cannot move windows.
bool dragWindow(QWidget* view, const QMouseEvent* event);
