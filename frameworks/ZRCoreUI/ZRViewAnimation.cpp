/*
 * Animates one widget: fades and pulsing share a single opacity effect, while the shake moves the
 * position. Each fade stops pulsing first and then reuses one animation object, whose finished
 * signal carries the completion. Completions remove the effect again, so it is created anew when
 * next needed.
 */
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <iterator>

namespace {
constexpr int pulseDuration = 1200;
constexpr int wobbleDuration = 400;
constexpr int wobbleDistance = 8;
} // namespace

ZRViewAnimation* ZRViewAnimation::of(QWidget* view)
{
    if (auto* existing = view->findChild<ZRViewAnimation*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ZRViewAnimation(view);
}

ZRViewAnimation::ZRViewAnimation(QWidget* view)
    : QObject(view)
    , m_view(view)
{
}

QGraphicsOpacityEffect* ZRViewAnimation::opacityEffect()
{
    // The widget deletes its old effect when another is set, which clears the guarded pointer. The
    // second test catches an effect installed by other code.
    if (!m_opacity || m_view->graphicsEffect() != m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(m_view);
        m_view->setGraphicsEffect(m_opacity);
    }
    return m_opacity;
}

void ZRViewAnimation::dropOpacityEffect()
{
    // An idle effect only costs drawing time.
    if (m_opacity && m_view->graphicsEffect() == m_opacity)
        m_view->setGraphicsEffect(nullptr);
}

void ZRViewAnimation::fade(qreal to, int duration, std::function<void()> finished)
{
    stopPulsing();
    QGraphicsOpacityEffect* effect = opacityEffect();
    if (!m_fade)
        m_fade = new QPropertyAnimation(this);
    // A new fade takes over from one still running; its completion is dropped.
    m_fade->stop();
    disconnect(m_fade, &QAbstractAnimation::finished, this, nullptr);
    // The effect may be a new object since the last fade, so the target is set every time.
    m_fade->setTargetObject(effect);
    m_fade->setPropertyName("opacity");
    m_fade->setDuration(std::max(0, duration));
    // Starting at the current opacity avoids a jump: a fade-out reversed at 0.4 goes on from 0.4
    // to 1.0.
    m_fade->setStartValue(effect->opacity());
    m_fade->setEndValue(to);
    // The connection is gone before the completion runs, so a completion may start another fade,
    // as setText() does.
    connect(m_fade, &QAbstractAnimation::finished, this, std::move(finished), Qt::SingleShotConnection);
    m_fade->start();
}

void ZRViewAnimation::showWithFadeIn(std::function<void()> completion, int duration)
{
    // Read before show() changes it. A widget still fading out is not hidden yet, so it keeps its
    // current opacity.
    const bool wasHidden = m_view->isHidden();
    QGraphicsOpacityEffect* effect = opacityEffect();
    if (wasHidden)
        effect->setOpacity(0.0);
    m_view->show();
    fade(1.0, duration, [this, completion = std::move(completion)] {
        dropOpacityEffect();
        if (completion)
            completion();
    });
}

void ZRViewAnimation::hideWithFadeOut(std::function<void()> completion, int duration)
{
    fade(0.0, duration, [this, completion = std::move(completion)] {
        // Hide first: without the effect a visible widget would flash back at full opacity.
        m_view->hide();
        dropOpacityEffect();
        if (completion)
            completion();
    });
}

bool ZRViewAnimation::isFadingIn() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running && m_fade->endValue().toReal() == 1.0;
}

void ZRViewAnimation::startPulsing()
{
    if (isPulsing())
        return;
    delete m_pulse;
    m_pulse = new QPropertyAnimation(opacityEffect(), "opacity", this);
    m_pulse->setDuration(pulseDuration);
    // Equal first and last values let the endless loop repeat without a jump; the low point comes
    // at 600 ms.
    m_pulse->setKeyValueAt(0.0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.3);
    m_pulse->setKeyValueAt(1.0, 1.0);
    m_pulse->setLoopCount(-1);
    m_pulse->start();
}

void ZRViewAnimation::stopPulsing()
{
    // Returning here leaves the effect of a running fade in place.
    if (!isPulsing())
        return;
    m_pulse->stop();
    dropOpacityEffect();
}

bool ZRViewAnimation::isPulsing() const { return m_pulse && m_pulse->state() == QAbstractAnimation::Running; }

void ZRViewAnimation::wobble()
{
    // Starting again in mid-shake would take a shifted position for the resting one.
    if (m_wobble && m_wobble->state() == QAbstractAnimation::Running)
        return;
    delete m_wobble;
    const QPoint rest = m_view->pos();
    m_wobble = new QPropertyAnimation(m_view, "pos", this);
    m_wobble->setDuration(wobbleDuration);
    const qreal steps[] = { 0.0, 1.0, -1.0, 0.75, -0.75, 0.35, -0.35, 0.0 };
    const int count = int(std::size(steps));
    // Eight steps are spread over 0 to 1 in sevenths. With a distance of 8 the offsets are 0, 8,
    // -8, 6, -6, 2, -2 and 0, so the widget ends where it began.
    for (int index = 0; index < count; ++index)
        m_wobble->setKeyValueAt(qreal(index) / (count - 1), rest + QPoint(int(steps[index] * wobbleDistance), 0));
    m_wobble->start();
}

void ZRViewAnimation::setText(const QString& text, int duration)
{
    if (duration <= 0 || m_view->isHidden()) {
        m_view->setProperty("text", text);
        return;
    }
    // The text is swapped while fully transparent; the default 250 ms gives 125 ms to each half.
    fade(0.0, duration / 2, [this, text, duration] {
        m_view->setProperty("text", text);
        fade(1.0, duration / 2, [this] { dropOpacityEffect(); });
    });
}
