#include "ui/status_bar_item/ZRStatusBarItemPopover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int closeClickWindowMilliseconds = 300;
constexpr int resizeMilliseconds = 150;
} // namespace

ZRStatusBarItemPopover::ZRStatusBarItemPopover(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Trovik"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ZRStatusBarItemPopover::~ZRStatusBarItemPopover() = default;

void ZRStatusBarItemPopover::setContentViewController(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

bool ZRStatusBarItemPopover::closedJustNow() const
{
    return m_closedOnDeactivation.isValid() && m_closedOnDeactivation.elapsed() < closeClickWindowMilliseconds;
}

void ZRStatusBarItemPopover::show(const QRect& anchor)
{
    m_anchor = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    setGeometry(anchoredFrame(size()));
    QWidget::show();
    raise();
    activateWindow();
}

QRect ZRStatusBarItemPopover::anchoredFrame(const QSize& size) const
{
    const QScreen* screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return frameFor(size, m_anchor, screen ? screen->availableGeometry() : QRect(QPoint(), size));
}

QRect ZRStatusBarItemPopover::frameFor(const QSize& size, const QRect& anchor, const QRect& screen)
{
    QRect frame(QPoint(), size);
    frame.moveLeft(anchor.center().x() - size.width() / 2);
    if (anchor.center().y() < screen.center().y())
        frame.moveTop(anchor.bottom() + 1 + anchorGap);
    else
        frame.moveBottom(anchor.top() - 1 - anchorGap);
    frame.moveLeft(std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    frame.moveTop(std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return frame;
}

void ZRStatusBarItemPopover::setContentSize(const QSize& size)
{
    if (m_resize)
        m_resize->stop();
    if (!isVisible() || !animates) {
        resize(size);
        return;
    }
    const QRect target = anchoredFrame(size);
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(resizeMilliseconds);
    animation->setStartValue(geometry());
    animation->setEndValue(target);
    m_resize = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ZRStatusBarItemPopover::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        m_closedOnDeactivation.start();
        close();
    }
    if (event->type() == QEvent::Hide)
        Q_EMIT didClose();
    return QWidget::event(event);
}

void ZRStatusBarItemPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
