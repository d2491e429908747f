#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

// Fades, pulsing, a shake and animated text changes for one widget.
class ZRViewAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultDuration = 250;

    // The widget's animation, made on first use and owned by the widget.
    static ZRViewAnimation* of(QWidget* view);

    // Shows a hidden widget by fading it in.
    void showWithFadeIn(std::function<void()> completion = {}, int duration = defaultDuration);
    // Fades the widget out, then hides it.
    void hideWithFadeOut(std::function<void()> completion = {}, int duration = defaultDuration);
    // A fade towards fully shown is running.
    bool isFadingIn() const;

    // Fades in and out until stopped.
    void startPulsing();
    void stopPulsing();
    bool isPulsing() const;

    // A short sideways shake: the content was refused.
    void wobble();

    // Fades the old text out and the new one in; the widget needs a "text" property.
    void setText(const QString& text, int duration = defaultDuration);

private:
    explicit ZRViewAnimation(QWidget* view);
    void fade(qreal to, int duration, std::function<void()> finished);
    QGraphicsOpacityEffect* opacityEffect();
    void dropOpacityEffect();

    QWidget* m_view;
    QPointer<QGraphicsOpacityEffect> m_opacity;
    QPropertyAnimation* m_fade = nullptr;
    QPropertyAnimation* m_pulse = nullptr;
    QPropertyAnimation* m_wobble = nullptr;
};
