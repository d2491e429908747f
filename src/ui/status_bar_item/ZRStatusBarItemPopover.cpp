/*
 * Places the tray popover beside its anchor and changes its size without letting it drift from
 * there. show() stores the anchor, and later calls of setContentSize work out the new frame from
 * that same anchor and its screen. At most one resize animation runs at a time.
 */
#include "ui/status_bar_item/ZRStatusBarItemPopover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>

namespace {
constexpr int resizeMilliseconds = 150;
} // namespace

ZRStatusBarItemPopover::ZRStatusBarItemPopover(QWidget* parent)
    : ZRPopover(parent)
{
    behavior = Behavior::Transient;
    // Nothing of the application's own may cover what its tray icon opened.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Trovik"));
    // The content draws its own background and asks for its exact size.
    setFrameShape(QFrame::NoFrame);
    layout()->setContentsMargins(0, 0, 0, 0);
}

ZRStatusBarItemPopover::~ZRStatusBarItemPopover() = default;

void ZRStatusBarItemPopover::show(const QRect& anchor)
{
    // The cursor stands in as a rectangle of one pixel, which is not empty and has the cursor as
    // its centre.
    m_anchor = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    const QRect area = screenArea();
    open(m_anchor, edgeFor(m_anchor, area), area);
}

QRect ZRStatusBarItemPopover::screenArea() const
{
    // An anchor outside all screens falls back to the primary one.
    const QScreen* screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

ZRPopover::Edge ZRStatusBarItemPopover::edgeFor(const QRect& anchor, const QRect& screen)
{
    // On a screen 1080 high starting at 0, an anchor centred at y = 20 opens below and one at 1060
    // above. One exactly at the middle opens above.
    return anchor.center().y() < screen.center().y() ? Edge::Below : Edge::Above;
}

QRect ZRStatusBarItemPopover::frameFor(const QSize& size, const QRect& anchor, const QRect& screen)
{
    return frameBeside(anchor, size, edgeFor(anchor, screen), screen);
}

void ZRStatusBarItemPopover::setContentSize(const QSize& size)
{
    // Two animations would both write the geometry and pull against each other, so the running one
    // ends first.
    if (m_resize)
        m_resize->stop();
    if (!isVisible() || !animates) {
        resize(size);
        return;
    }
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(resizeMilliseconds);
    // Starting from the present geometry lets an interrupted resize go on from where it stopped.
    animation->setStartValue(geometry());
    animation->setEndValue(frameFor(size, m_anchor, screenArea()));
    m_resize = animation;
    // The animation deletes itself when it stops, and m_resize, a QPointer, then turns null
    // instead of dangling.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
