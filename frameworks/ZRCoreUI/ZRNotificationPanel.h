#pragma once

#include <QWidget>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
struct ZRSystemNotification;

// The frameless, unfocusable window of a floating notice: picture, message, subtitle and,
// for the progress indicator, a busy bar. Fades in and out on the screen of the active window;
// the content fades rather than the window, as not every window system can fade windows.
class ZRNotificationPanel : public QWidget {
    Q_OBJECT
public:
    explicit ZRNotificationPanel(bool showsProgress);

    void setNotification(const ZRSystemNotification& notification);
    void setProgressText(const std::optional<QString>& text);

    // heightFraction: where on the screen, from the top, the panel's centre sits.
    void fadeIn(double heightFraction);
    // Hides and emits fadedOut when the fade has run.
    void fadeOut();

    static constexpr int fadeDuration = 150;

signals:
    void fadedOut();

private:
    void placeOnScreen(double heightFraction);

    QLabel* m_image = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_subtitle = nullptr;
    QProgressBar* m_progress = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPropertyAnimation* m_fade = nullptr;
};
