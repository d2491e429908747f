/*
 * Draws a download's progress bar and animates it towards the last value set. setProgress() stores
 * the target and either jumps there or starts a timer that moves the drawn value step by step; a
 * second timer shifts the stripes of the indeterminate look. Repaints for progress are skipped
 * while the bar's pixel rectangle and colour stay the same. On the newer look a finished or failed
 * bar is not drawn at all: the surrounding glass view is tinted in its colour instead.
 */
#include "ZRDownloadProgressView.h"
#include "ZRGlassEffectView.h"

#include "Platform/SystemVersion.h"
#include "ZRCoreUI/ZRViewAdditions.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace {
// Steps are fractions of the whole bar per 10 ms tick: the small one covers 0.2 of the bar in a
// second, the large one all of it in half a second.
constexpr double smallStep = 0.002;
constexpr double largeStep = 0.02;
constexpr double largeDistance = 0.2;
constexpr double jumpThreshold = 0.005;
constexpr int fillInterval = 10;   // ms
constexpr qreal tintAlpha = 0.3;

bool hasNewerLook() { return Platform::SystemVersion::isAtLeast(26); }

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}
} // namespace

ZRDownloadProgressView::ZRDownloadProgressView(QWidget* parent)
    : QWidget(parent)
    , m_indeterminateLineWidth(hasNewerLook() ? 24 : 10)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks and hover pass through to whatever lies beneath the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor ZRDownloadProgressView::progressColor()
{
    // Read once at the first call, so later palette changes do not reach the bar.
    static const QColor color = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    return color;
}

QColor ZRDownloadProgressView::doneColor()
{
    static const QColor color = QColor::fromRgbF(0, 0.49f, 0, 1);
    return color;
}

QColor ZRDownloadProgressView::errorColor()
{
    static const QColor color = QColor::fromRgbF(0.819f, 0.051f, 0.049f, 1);
    return color;
}

QColor ZRDownloadProgressView::cancelledColor()
{
    static const QColor color = QColor::fromRgbF(243 / 255.0f, 175 / 255.0f, 34 / 255.0f, 1);
    return color;
}

void ZRDownloadProgressView::setProgress(double value)
{
    const QRectF barBefore = barRect();
    const QColor colorBefore = barColor();
    // Values near zero, steps backwards and bars in a hidden window jump straight to the value;
    // only visible forward movement is animated.
    if (value <= jumpThreshold || value < m_animatedProgress || !window()->isVisible()) {
        stopFillAnimation();
        m_animatedProgress = value;
    } else if (!m_animationTimer) {
        // An earlier jump may have left a negative value; the fill then starts at the left edge.
        m_animatedProgress = std::max(m_animatedProgress, 0.0);
        startFillAnimation();
    }
    // The remaining distance picks the speed: from 0.1 to 0.25 takes 75 small steps, about 750 ms,
    // while 0.1 to 0.5 takes 20 large ones, about 200 ms. A timer already running simply continues
    // towards the new target.
    if (m_animatedProgress < value)
        m_animationStep = value - m_animatedProgress <= largeDistance ? smallStep : largeStep;
    // Stored before the comparison, since barColor() depends on it and turns to the done colour at
    // 1.
    m_progressValue = value;
    updateIfRedrawn(barBefore, colorBefore);
    _updateTahoe();
}

void ZRDownloadProgressView::updateIfRedrawn(const QRectF& barBefore, const QColor& colorBefore)
{
    // Progress arrives and the fill animates far more often than the bar moves by a pixel; each
    // repaint of a row costs the whole window's compositing.
    if (barRect() != barBefore || barColor() != colorBefore)
        update();
}

void ZRDownloadProgressView::startFillAnimation()
{
    // The timer is the view's child: a released bar takes its animation with it.
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(fillInterval);
    connect(m_animationTimer, &QTimer::timeout, this, &ZRDownloadProgressView::_animateFill);
    m_animationTimer->start();
}

void ZRDownloadProgressView::stopFillAnimation()
{
    if (m_animationTimer)
        m_animationTimer->deleteLater();
    m_animationTimer = nullptr;
}

void ZRDownloadProgressView::_animateFill()
{
    const QRectF barBefore = barRect();
    // The cap keeps the last step from passing the target, which also ends the animation.
    m_animatedProgress = std::min(m_animatedProgress + m_animationStep, m_progressValue);
    updateIfRedrawn(barBefore, barColor());
    if (m_animatedProgress >= m_progressValue)
        stopFillAnimation();
}

int ZRDownloadProgressView::indeterminateInterval() const
{
    // Each tick moves the stripes by a quarter pixel, and a full period is two stripe widths.
    // Width 10 gives 50 ms and 80 ticks, width 24 gives 21 ms and 192 ticks, so both looks take
    // about 4 seconds per period.
    return qRound(1000.0 / (2 * m_indeterminateLineWidth));
}

void ZRDownloadProgressView::setIndeterminate(bool indeterminate)
{
    m_isIndeterminate = indeterminate;
    if (indeterminate && !m_indeterminateTimer) {
        m_indeterminateTimer = new QTimer(this);
        m_indeterminateTimer->setInterval(indeterminateInterval());
        connect(m_indeterminateTimer, &QTimer::timeout, this, &ZRDownloadProgressView::_animateIndeterminate);
        m_indeterminateTimer->start();
    } else if (!indeterminate && m_indeterminateTimer) {
        m_indeterminateTimer->deleteLater();
        m_indeterminateTimer = nullptr;
    }
    _updateTahoe();
}

void ZRDownloadProgressView::_animateIndeterminate()
{
    m_indeterminatePhase += 0.25;
    // After a whole period the stripes lie exactly where they began, so the reset is not visible.
    if (m_indeterminatePhase >= 2 * m_indeterminateLineWidth)
        m_indeterminatePhase = 0;
    update();
}

void ZRDownloadProgressView::_updateTahoe()
{
    if (!hasNewerLook())
        return;
    ZRGlassEffectView* glass = enclosingView<ZRGlassEffectView>(this);
    // The error flags are read here and in barColor(), so they must be set before the
    // setProgress() or setIndeterminate() call that is to show them. Without a glass view the bar
    // is still hidden and just the tint is left out.
    if (isDisplayingErrorState || m_progressValue >= 1) {
        m_doNotDraw = true;
        if (glass)
            glass->setTintColor(withAlpha(barColor(), tintAlpha));
        update();
    } else if (m_doNotDraw) {
        // Runs only on the way out of the finished or failed look, so ordinary progress does not
        // touch the tint.
        if (glass)
            glass->setTintColor(std::nullopt);
        m_doNotDraw = false;
        update();
    }
}

QColor ZRDownloadProgressView::barColor() const
{
    // An error outranks completion, and the cancelled colour counts only while the error state is
    // set.
    if (isDisplayingErrorState)
        return isDisplayingCancelledState ? cancelledColor() : errorColor();
    return m_progressValue >= 1 ? doneColor() : progressColor();
}

QRectF ZRDownloadProgressView::barRect() const
{
    const double barWidth = std::max(width() * m_animatedProgress, minimumBarWidth);
    // Rounding outwards to whole pixels is what lets updateIfRedrawn() skip small moves: at width
    // 200, progress 0.331 and 0.334 both give a bar 67 pixels wide.
    return QRectF(0, 1.5, barWidth, height() - 3).toAlignedRect();
}

void ZRDownloadProgressView::paintEvent(QPaintEvent*)
{
    if (m_doNotDraw)
        return;
    QPainter painter(this);
    const bool newerLook = hasNewerLook();
    if (!newerLook) {
        // Reaches past both sides so that the outline's vertical edges fall outside and only its
        // top and bottom lines show.
        const QRectF background(-1, 0.5, width() + 2, height() - 1);
        painter.fillRect(background, QColor::fromRgbF(0, 0, 0, 0.25f));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.5f), 0.5));
        painter.drawRect(background);
    }
    const QRectF bar = barRect();
    if (bar.width() <= 0)
        return;
    if (!m_isIndeterminate) {
        painter.fillRect(bar, barColor());
        return;
    }
    const QColor stripeColor = newerLook ? progressColor() : QColor(Qt::white);
    // Starts one stripe to the left so that a partly entered stripe is drawn too: with width 10
    // and phase 5 the stripes begin at -5, 15, 35 and so on, across the whole view whatever the
    // progress.
    for (qreal x = m_indeterminatePhase - m_indeterminateLineWidth; x < width() + m_indeterminateLineWidth;
         x += 2 * m_indeterminateLineWidth)
        painter.fillRect(QRectF(x, 1.5, m_indeterminateLineWidth, bar.height()), stripeColor);
}
