#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QPropertyAnimation;

// The frameless window the tray icon opens, our stand-in for a transient popover: placed at
// the icon (at the cursor where the desktop keeps the icon's place to itself), on the panel's
// side of the screen, and closed as soon as it loses focus.
class ZRStatusBarItemPopover : public QWidget {
    Q_OBJECT
public:
    // Gap between the popover and what it points at.
    static constexpr int anchorGap = 4;

    explicit ZRStatusBarItemPopover(QWidget* parent = nullptr);
    ~ZRStatusBarItemPopover() override;

    // The only child, filling the window; the popover owns it.
    void setContentViewController(QWidget* content);
    QWidget* contentViewController() const { return m_content; }

    bool isShown() const { return isVisible(); }
    // True for a moment after the popover closed on losing focus: a click on the tray icon
    // takes the focus first, and must close the popover rather than open it again.
    bool closedJustNow() const;
    // Opens at `anchor` (global coordinates); an empty anchor means the cursor.
    void show(const QRect& anchor);

    QSize contentSize() const { return size(); }
    // Resizes, animated while shown and animates is on, keeping the edge nearest the anchor.
    void setContentSize(const QSize& size);
    bool animates = false;

    // Where a popover of `size` goes: below an anchor in the upper half of `screen`, above one
    // in the lower half, centred on it and kept inside the screen.
    static QRect frameFor(const QSize& size, const QRect& anchor, const QRect& screen);

Q_SIGNALS:
    void didClose();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect anchoredFrame(const QSize& size) const;

    QPointer<QWidget> m_content;
    QRect m_anchor;
    QElapsedTimer m_closedOnDeactivation;
    QPointer<QPropertyAnimation> m_resize;
};
