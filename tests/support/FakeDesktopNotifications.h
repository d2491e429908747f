#pragma once

#include "Platform/DesktopNotifications.h"

#include <QList>
#include <QMap>

// Records the notifications shown and closed, and lets a test play the user by
// firing an action. It can act as a desktop without a notification service.
class FakeDesktopNotifications : public Platform::DesktopNotifications {
public:
    std::optional<quint32> show(const Platform::DesktopNotification& notification) override;
    bool close(quint32 notificationId) override;
    void setActionHandler(ActionHandler handler) override;

    // Answers the handler as a click on actionKey would; false when the id is not showing
    // or no handler is set.
    bool fireAction(quint32 notificationId, const QString& actionKey);
    // The notification showing under that id, if any.
    std::optional<Platform::DesktopNotification> showing(quint32 notificationId) const;

    QList<Platform::DesktopNotification> shown; // every one shown, in order
    QList<quint32> closed;
    bool available = true;

    static FakeDesktopNotifications* install();

private:
    QMap<quint32, Platform::DesktopNotification> m_showing;
    ActionHandler m_handler;
    quint32 m_lastId = 0;
};
