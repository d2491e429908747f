/*
 * Places a frameless tool window beside a target and decides when it closes. show() turns a
 * widget's rectangle into global coordinates and hands it to open(), which gets the position from
 * frameBeside(). From then on event() and eventFilter() watch activation and clicks, and
 * `behavior` decides which of them count. Closings through closeByItself() start a clock that
 * closedJustNow() reads; opening again or pressing Escape clears it.
 */
#include "ZRCoreUI/ZRPopover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

ZRPopover::ZRPopover(QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
}

void ZRPopover::setContentViewController(QWidget* content)
{
    // Without this return, setting the same widget again would delete it and then add it to the
    // layout.
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void ZRPopover::show(QWidget* anchor, Edge preferredEdge, std::optional<QRect> rect)
{
    m_anchor = anchor;
    // The old window's filter goes first, so a popover moved to another window no longer reacts to
    // the former one.
    if (m_anchorWindow)
        m_anchorWindow->removeEventFilter(this);
    m_anchorWindow = anchor->window();
    m_anchorWindow->installEventFilter(this);
    adjustSize();
    const QRect local = rect.value_or(anchor->rect());
    const QScreen* screen = anchor->screen();
    open(QRect(anchor->mapToGlobal(local.topLeft()), local.size()), preferredEdge, screen ? screen->availableGeometry() : QRect());
}

void ZRPopover::open(const QRect& target, Edge preferredEdge, const QRect& area)
{
    m_closedByItself.invalidate();
    // Clicks go to child widgets, which a filter on the window alone would miss. `behavior` is
    // read here, so it has to be set before opening.
    if (behavior == Behavior::SemiTransient)
        qApp->installEventFilter(this);
    move(frameBeside(target, frameSize(), preferredEdge, area).topLeft());
    QFrame::show();
    raise();
    activateWindow();
}

QRect ZRPopover::frameBeside(const QRect& target, const QSize& size, Edge edge, const QRect& area)
{
    const auto placed = [&](Edge side) {
        switch (side) {
        case Edge::Left:
            // QRect::right() and bottom() name the last pixel inside, hence the + 1 on those
            // sides. A target with left 100 and width 50 has right() 149, so a frame on its right
            // starts at 149 + 1 + 4 = 154.
            return QRect(QPoint(target.left() - gap - size.width(), target.center().y() - size.height() / 2), size);
        case Edge::Right:
            return QRect(QPoint(target.right() + 1 + gap, target.center().y() - size.height() / 2), size);
        case Edge::Above:
            return QRect(QPoint(target.center().x() - size.width() / 2, target.top() - gap - size.height()), size);
        case Edge::Below:
            break;
        }
        return QRect(QPoint(target.center().x() - size.width() / 2, target.bottom() + 1 + gap), size);
    };
    // Relies on the numbers in Edge, where opposite sides lie two apart: Above is 3, and (3 + 2) %
    // 4 gives 1, Below.
    const Edge opposite = static_cast<Edge>((static_cast<int>(edge) + 2) % 4);
    QRect frame = placed(edge);
    if (!area.isValid())
        return frame;
    // The side changes only if the frame fits there completely. If neither side fits, the
    // preferred one stays and the clamping below may push the frame over the target.
    if (!area.contains(frame) && area.contains(placed(opposite)))
        frame = placed(opposite);
    // In an area from 0 to 999, a frame 200 wide can start at 800 at most. std::max keeps the
    // upper bound from falling below the lower, which std::clamp does not allow; a frame wider
    // than the area starts at its left edge.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

bool ZRPopover::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible() && behavior != Behavior::ApplicationDefined)
        // The window that takes over is known only once the activation has settled.
        QTimer::singleShot(0, this, &ZRPopover::closeUnlessStillInUse);
    if (event->type() == QEvent::Close) {
        qApp->removeEventFilter(this);
        Q_EMIT willClose();
    }
    return QFrame::event(event);
}

void ZRPopover::closeUnlessStillInUse()
{
    // An open modal dialog may be one the content asked for, so losing the focus to it is no
    // reason to close.
    if (!isVisible() || isActiveWindow() || QApplication::activeModalWidget())
        return;
    const QWidget* active = QApplication::activeWindow();
    if (behavior == Behavior::Transient || (m_anchor && active == m_anchor->window()))
        closeByItself();
}

void ZRPopover::closeByItself()
{
    // Started before close(), so that receivers of willClose() already find closedJustNow() true.
    m_closedByItself.start();
    close();
}

bool ZRPopover::eventFilter(QObject* watched, QEvent* event)
{
    // A semi-transient popover that already lost the focus to another window still closes once
    // the user goes back to the window it belongs to.
    if (watched == m_anchorWindow && event->type() == QEvent::WindowActivate && isVisible() && behavior == Behavior::SemiTransient
        && !QApplication::activeModalWidget())
        closeByItself();
    // A click in that window while it is still the active one (some window managers never give
    // the popover the focus) closes it too; the anchor, which toggles the popover, is left to do so.
    if (event->type() == QEvent::MouseButtonPress && isVisible() && behavior == Behavior::SemiTransient && m_anchorWindow) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Clicks inside the popover fail the first test, because their window is the popover
        // itself. Children of the anchor count as the anchor.
        if (widget && widget->window() == m_anchorWindow && widget != m_anchor && !(m_anchor && m_anchor->isAncestorOf(widget)))
            closeByItself();
    }
    return QFrame::eventFilter(watched, event);
}

bool ZRPopover::closedJustNow() const { return m_closedByItself.isValid() && m_closedByItself.elapsed() < 300; }

void ZRPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is a deliberate close, so the next click on the button may open the popover at
        // once.
        m_closedByItself.invalidate();
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}
