#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <optional>

// Our stand-in for a popover: a frameless window beside a control holding one content widget,
// which it owns. A transient popover closes when the user turns to another window (not for the
// alerts its content asks), a semi-transient one when the user goes back to the anchor's window
// or clicks in it anywhere but on the anchor.
class ZRPopover : public QFrame {
    Q_OBJECT
public:
    // The side of the anchor the popover prefers; the numbers are those callers pass.
    enum class Edge { Left = 0, Below = 1, Right = 2, Above = 3 };
    enum class Behavior { ApplicationDefined, Transient, SemiTransient };

    explicit ZRPopover(QWidget* parent = nullptr);

    // Replaces (and deletes) the content before; none leaves the popover empty.
    void setContentViewController(QWidget* content);
    QWidget* contentViewController() const { return m_content; }
    Behavior behavior = Behavior::ApplicationDefined;

    // Beside `rect` of `anchor` (none: the whole anchor), on the preferred edge unless only the
    // opposite one fits on the screen.
    void show(QWidget* anchor, Edge preferredEdge, std::optional<QRect> rect = std::nullopt);
    bool isShown() const { return isVisible(); }
    // True for a moment after the popover closed by itself: the click on its button that made it
    // lose the focus must not open it again.
    bool closedJustNow() const;

    // Where a frame of `size` goes beside `target` (global coordinates), kept inside `area`.
    static QRect frameBeside(const QRect& target, const QSize& size, Edge edge, const QRect& area);
    static constexpr int gap = 4;

Q_SIGNALS:
    void willClose();

protected:
    // Opens beside `target` (global coordinates) at the size it has, kept inside `area` (none:
    // anywhere), for popovers that point at something other than a widget of this application.
    void open(const QRect& target, Edge preferredEdge, const QRect& area);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void closeUnlessStillInUse();
    void closeByItself();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_anchor;
    // The anchor's window, watched for the user's return to it.
    QPointer<QWidget> m_anchorWindow;
    QElapsedTimer m_closedByItself;
};
