/*
 * Stands in for the desktop's notification service by keeping notifications in memory. Showing one
 * hands out an id, and closing or firing an action works on that id. While `available` is false,
 * showing and closing fail and record nothing.
 */
#include "FakeDesktopNotifications.h"

std::optional<quint32> FakeDesktopNotifications::show(const Platform::DesktopNotification& notification)
{
    if (!available)
        return std::nullopt;
    shown.append(notification);
    // Like the real service: the same identifier keeps its id and replaces the earlier one.
    for (auto entry = m_showing.begin(); entry != m_showing.end(); ++entry) {
        // An empty identifier matches nothing, so such notifications each get an id of their own.
        if (!notification.identifier.isEmpty() && entry->identifier == notification.identifier) {
            *entry = notification;
            return entry.key();
        }
    }
    m_showing.insert(++m_lastId, notification);
    return m_lastId;
}

bool FakeDesktopNotifications::close(quint32 notificationId)
{
    if (!available)
        return false;
    // Unknown ids are logged too and still count as success.
    closed.append(notificationId);
    m_showing.remove(notificationId);
    return true;
}

void FakeDesktopNotifications::setActionHandler(ActionHandler handler) { m_handler = std::move(handler); }

bool FakeDesktopNotifications::fireAction(quint32 notificationId, const QString& actionKey)
{
    if (!m_handler || !m_showing.contains(notificationId))
        return false;
    m_handler(notificationId, actionKey);
    return true;
}

std::optional<Platform::DesktopNotification> FakeDesktopNotifications::showing(quint32 notificationId) const
{
    if (!m_showing.contains(notificationId))
        return std::nullopt;
    return m_showing.value(notificationId);
}

FakeDesktopNotifications* FakeDesktopNotifications::install()
{
    auto fake = std::make_unique<FakeDesktopNotifications>();
    // The raw pointer is taken first, because the move below gives the ownership away.
    FakeDesktopNotifications* installed = fake.get();
    Platform::DesktopNotifications::setShared(std::move(fake));
    return installed;
}
