#pragma once

#include "ZRCoreUI/ZRView.h"

// A backdrop by which the user drags its window, as by a title bar.
class WindowDraggingVisualEffectView : public ZRView {
    Q_OBJECT
public:
    using ZRView::ZRView;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
