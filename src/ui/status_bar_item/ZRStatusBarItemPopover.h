#pragma once

#include "ZRCoreUI/ZRPopover.h"

#include <QPointer>
#include <QRect>

class QPropertyAnimation;

// The transient popover the tray icon opens: placed at the icon (at the cursor where the desktop
// keeps the icon's place to itself), on the panel's side of the screen, over other windows, its
// content filling it edge to edge.
class ZRStatusBarItemPopover : public ZRPopover {
    Q_OBJECT
public:
    explicit ZRStatusBarItemPopover(QWidget* parent = nullptr);
    ~ZRStatusBarItemPopover() override;

    // Opens at `anchor` (global coordinates); an empty anchor means the cursor.
    void show(const QRect& anchor);

    QSize contentSize() const { return size(); }
    // Resizes, animated while shown and animates is on, keeping the edge nearest the anchor.
    void setContentSize(const QSize& size);
    bool animates = false;

    // Where a popover of `size` goes: below an anchor in the upper half of `screen`, above one
    // in the lower half, centred on it and kept inside the screen.
    static QRect frameFor(const QSize& size, const QRect& anchor, const QRect& screen);

private:
    static Edge edgeFor(const QRect& anchor, const QRect& screen);
    QRect screenArea() const;

    QRect m_anchor;
    QPointer<QPropertyAnimation> m_resize;
};
