/*
 * Lays out a floating notice and animates the opacity of its content. Callers fill it with
 * setNotification() or setProgressText(), both of which resize it, then call fadeIn() and later
 * fadeOut(). Both fades share one animation object, so each stops the running one and starts from
 * the opacity reached so far.
 */
#include "ZRCoreUI/ZRNotificationPanel.h"

#include "ZRCoreUI/ZRSystemNotification.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int imageSize = 48;
} // namespace

ZRNotificationPanel::ZRNotificationPanel(bool showsProgress)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // Lets the corners outside the rounded content frame show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Clicks pass through to whatever is under the notice.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* content = new QFrame(this);
    content->setObjectName(QStringLiteral("content"));
    // The #content selector keeps the background and radius off the labels inside the frame.
    content->setStyleSheet(QStringLiteral("#content { background: palette(window); border-radius: 12px; }"));
    m_opacity = new QGraphicsOpacityEffect(content);
    content->setGraphicsEffect(m_opacity);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);

    m_image = new QLabel(content);
    m_image->setAlignment(Qt::AlignCenter);
    // Messages carry titles from web pages, which must never be read as markup.
    m_message = new QLabel(content);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont bold = m_message->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_message->setFont(bold);
    m_subtitle = new QLabel(content);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(m_image);
    if (showsProgress) {
        m_progress = new QProgressBar(content);
        // An empty range makes the bar show a busy animation instead of a percentage.
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
        layout->addWidget(m_progress);
    }
    layout->addWidget(m_message);
    layout->addWidget(m_subtitle);
    setMinimumWidth(200);
    setMaximumWidth(360);

    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setDuration(fadeDuration);
}

void ZRNotificationPanel::setNotification(const ZRSystemNotification& notification)
{
    const QIcon image = notification.image();
    m_image->setPixmap(image.pixmap(imageSize));
    m_image->setVisible(!image.isNull());
    m_message->setText(notification.message);
    m_subtitle->setText(notification.subtitle.value_or(QString()));
    m_subtitle->setVisible(notification.subtitle && !notification.subtitle->isEmpty());
    adjustSize();
}

void ZRNotificationPanel::setProgressText(const std::optional<QString>& text)
{
    m_image->hide();
    m_subtitle->hide();
    m_message->setText(text.value_or(QString()));
    // Without text only the busy bar remains, and adjustSize() then shrinks the panel around it.
    m_message->setVisible(text && !text->isEmpty());
    adjustSize();
}

void ZRNotificationPanel::fadeIn(double heightFraction)
{
    m_fade->stop();
    // An interrupted fadeOut() leaves its finished handler connected; if it stayed, the end of
    // this fade-in would hide the panel.
    disconnect(m_fade, &QPropertyAnimation::finished, this, nullptr);
    placeOnScreen(heightFraction);
    // Only a hidden panel starts from 0. One caught fading out at 0.4 goes on from 0.4 to 1,
    // without a flash.
    if (!isVisible())
        m_opacity->setOpacity(0.0);
    show();
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(1.0);
    m_fade->start();
}

void ZRNotificationPanel::fadeOut()
{
    m_fade->stop();
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // The handler removes itself so that it serves this fade-out alone; the animation object
        // is used again.
        disconnect(m_fade, &QPropertyAnimation::finished, this, nullptr);
        hide();
        emit fadedOut();
    });
    m_fade->start();
}

void ZRNotificationPanel::placeOnScreen(double heightFraction)
{
    QWidget* active = QApplication::activeWindow();
    // With no active window, as when another application is in front, the primary screen is used.
    QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = sizeHint();
    // The fraction places the centre, so half the height is taken off: on a 1920 by 1000 area at
    // the origin, a 300 by 100 panel with fraction 0.75 goes to x 810, y 700 and is centred on y
    // 750.
    move(area.left() + (area.width() - size.width()) / 2, area.top() + int(area.height() * heightFraction) - size.height() / 2);
}
