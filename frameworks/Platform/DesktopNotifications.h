#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// A notification as the desktop shows it: a title, a line of text and buttons.
struct DesktopNotification {
    struct Action {
        QString key;
        QString label;
    };

    // A later notification with the same identifier takes this one's place; empty: never replaced.
    QString identifier;
    QString title;
    QString body;
    QList<Action> actions;
};

// The desktop's notification service. A click on the notification itself arrives
// as the action defaultActionKey(), once the notification lists an action of that key.
class DesktopNotifications {
public:
    using ActionHandler = std::function<void(quint32 notificationId, const QString& actionKey)>;

    virtual ~DesktopNotifications() = default;

    // The notification's id, or nullopt when no notification service answered.
    virtual std::optional<quint32> show(const DesktopNotification& notification) = 0;
    virtual bool close(quint32 notificationId) = 0;
    // Called on the main thread for actions of notifications that this process showed.
    virtual void setActionHandler(ActionHandler handler) = 0;

    static QString defaultActionKey() { return QStringLiteral("default"); }

    static DesktopNotifications& shared();
    static void setShared(std::unique_ptr<DesktopNotifications> implementation);
};

} // namespace Platform
