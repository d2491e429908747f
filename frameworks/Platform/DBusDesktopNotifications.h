/*
 * Declares the notification service that works over a D-Bus connection. It is a QObject because Qt
 * delivers bus signals to slots, here one for an invoked action and one for a closed notification.
 */
#pragma once

#include <optional>

#include "Platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

namespace Platform {

// Notifications through org.freedesktop.Notifications on the session bus.
class DBusDesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    explicit DBusDesktopNotifications(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                      const QString& applicationName = QStringLiteral("Trovik"));
    ~DBusDesktopNotifications() override;

    std::optional<quint32> show(const DesktopNotification& notification) override;
    bool close(quint32 notificationId) override;
    void setActionHandler(ActionHandler handler) override;

private slots:
    void handleActionInvoked(uint notificationId, const QString& actionKey);
    void handleNotificationClosed(uint notificationId, uint reason);

private:
    bool subscribe(const QString& signal, const char* slot);
    // The body as the server reads it: servers that take markup get the text escaped.
    QString bodyText(const QString& body);
    void forget(quint32 notificationId);

    QDBusConnection m_bus;
    QString m_applicationName;
    ActionHandler m_actionHandler;
    // Ids of notifications, kept apart from the identifiers below: an id is a number, an
    // identifier is the text a caller chose.
    QSet<quint32> m_shown;
    QHash<QString, quint32> m_idsByIdentifier;
    // Three states: no value means not known yet, which is different from a known false.
    std::optional<bool> m_serverReadsMarkup;
};

} // namespace Platform
