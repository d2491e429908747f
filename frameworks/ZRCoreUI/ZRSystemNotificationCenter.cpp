/*
 * Shows notices one at a time on a reused panel, and progress on a second panel outside the queue.
 * show() updates a notice with the same identifier or queues a new one, and showNext() fades the
 * next one in and starts the display timer. The timer starts the fade-out, and the panel's
 * fadedOut signal leads to finishCurrent(), which moves on to the next. m_current stays set during
 * the fade-out, so notices arriving then wait their turn.
 */
#include "ZRCoreUI/ZRSystemNotificationCenter.h"

#include "ZRCoreUI/ZRApplicationOwned.h"
#include "ZRCoreUI/ZRNotificationPanel.h"

#include <QCoreApplication>

namespace {
constexpr int defaultDisplayDuration = 2500;
constexpr double noticeHeight = 0.75;
constexpr double progressHeight = 0.6;
} // namespace

ZRSystemNotificationCenter& ZRSystemNotificationCenter::shared()
{
    return ZRApplicationOwned<ZRSystemNotificationCenter>([] { return new ZRSystemNotificationCenter; });
}

ZRSystemNotificationCenter::ZRSystemNotificationCenter()
{
    m_displayTimer.setSingleShot(true);
    m_displayTimer.setInterval(defaultDisplayDuration);
    connect(&m_displayTimer, &QTimer::timeout, this, [this] {
        m_fadingOut = true;
        m_panel->fadeOut();
    });
    // Widgets have to go while the application object still exists, so the panels are dropped on
    // quitting.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ZRSystemNotificationCenter::dropPanels);
}

ZRSystemNotificationCenter::~ZRSystemNotificationCenter() { dropPanels(); }

void ZRSystemNotificationCenter::dropPanels()
{
    delete m_panel;
    delete m_progressPanel;
}

void ZRSystemNotificationCenter::show(const ZRSystemNotification& notification)
{
    // A notice already fading out is not updated; its successor is queued and shown afresh.
    if (m_current && !m_fadingOut && m_current->identifier == notification.identifier) {
        m_current = notification;
        m_panel->setNotification(notification);
        // Restarts the full 2500 ms: a repeat after 2000 ms keeps the notice up until 4500 ms.
        m_displayTimer.start();
        emit notificationShown(notification);
        return;
    }
    for (ZRSystemNotification& waiting : m_queue) {
        if (waiting.identifier == notification.identifier) {
            // The newer notice takes over the older one's place in the queue, and
            // notificationShown waits until it is displayed.
            waiting = notification;
            return;
        }
    }
    m_queue.append(notification);
    if (!m_current)
        showNext();
}

void ZRSystemNotificationCenter::showMessage(const QString& message, const std::optional<QString>& description,
                                             const QString& identifier)
{
    show(ZRSystemNotification::confirmationMessage(message, description, identifier));
}

void ZRSystemNotificationCenter::showNext()
{
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    m_fadingOut = false;
    if (!m_panel) {
        m_panel = new ZRNotificationPanel(false);
        connect(m_panel, &ZRNotificationPanel::fadedOut, this, &ZRSystemNotificationCenter::finishCurrent);
    }
    m_panel->setNotification(*m_current);
    m_panel->fadeIn(noticeHeight);
    m_displayTimer.start();
    emit notificationShown(*m_current);
}

void ZRSystemNotificationCenter::finishCurrent()
{
    // Copied before the reset, because notificationHidden still needs it.
    const QString identifier = m_current ? m_current->identifier : QString();
    m_current.reset();
    m_fadingOut = false;
    emit notificationHidden(identifier);
    showNext();
}

void ZRSystemNotificationCenter::showProgressIndicator(const std::optional<QString>& text)
{
    if (!m_progressPanel)
        m_progressPanel = new ZRNotificationPanel(true);
    m_progressPanel->setProgressText(text);
    m_progressPanel->fadeIn(progressHeight);
}

bool ZRSystemNotificationCenter::isShowingProgressIndicator() const
{
    return m_progressPanel && m_progressPanel->isVisible();
}

void ZRSystemNotificationCenter::hideProgressIndicator()
{
    if (m_progressPanel && m_progressPanel->isVisible())
        m_progressPanel->fadeOut();
}
