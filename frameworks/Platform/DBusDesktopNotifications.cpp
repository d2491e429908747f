/*
 * Shows, replaces and closes desktop notifications through the session bus, and passes clicks on
 * their actions to a handler. Each id the server returns is remembered in a set, which tells our
 * notifications from those of other applications, and in a map from the caller's identifier, which
 * lets a later notification replace an earlier one. Both are cleared through forget, when a
 * notification is closed from either side or replaced under a new id. Calls to the server block
 * the calling thread for up to five seconds each. Without a bus, show and close report failure and
 * nothing is subscribed.
 */
#include "Platform/DBusDesktopNotifications.h"

#include "Platform/PlatformLog.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace Platform {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int callTimeoutMs = 5000;
// Minus one leaves the display time to the notification server.
constexpr int serverDefaultExpiry = -1;

// The protocol takes actions as one flat list of alternating keys and labels, so two actions
// become four strings: key, label, key, label.
QStringList flattened(const QList<DesktopNotification::Action>& actions)
{
    QStringList keysAndLabels;
    for (const auto& action : actions)
        keysAndLabels << action.key << action.label;
    return keysAndLabels;
}
} // namespace

DBusDesktopNotifications::DBusDesktopNotifications(const QDBusConnection& bus, const QString& applicationName)
    : m_bus(bus)
    , m_applicationName(applicationName)
{
    if (!m_bus.isConnected())
        return;
    // These signatures are matched as text at run time, so they must agree with the declared
    // slots. A failed subscription is logged, and notifications can still be shown.
    subscribe(QStringLiteral("ActionInvoked"), SLOT(handleActionInvoked(uint, QString)));
    subscribe(QStringLiteral("NotificationClosed"), SLOT(handleNotificationClosed(uint, uint)));
}

DBusDesktopNotifications::~DBusDesktopNotifications()
{
    if (!m_bus.isConnected())
        return;
    m_bus.disconnect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(handleActionInvoked(uint, QString)));
    m_bus.disconnect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                     SLOT(handleNotificationClosed(uint, uint)));
}

bool DBusDesktopNotifications::subscribe(const QString& signal, const char* slot)
{
    if (m_bus.connect(service, path, interface, signal, this, slot))
        return true;
    qCWarning(lcPlatform) << "Could not listen to notification signal" << signal;
    return false;
}

// Returns the server's id, or nothing when there is no bus or the call fails. Until the server's
// capabilities are known, bodyText makes a blocking call of its own first, so one show can wait
// for two timeouts.
std::optional<quint32> DBusDesktopNotifications::show(const DesktopNotification& notification)
{
    if (!m_bus.isConnected()) {
        qCInfo(lcPlatform) << "No session bus; notification not shown:" << notification.title;
        return std::nullopt;
    }
    // Zero asks for a new notification. An empty identifier is never stored below, so
    // notifications without one do not replace each other.
    const quint32 replacedId = m_idsByIdentifier.value(notification.identifier, 0);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("trovik"));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Notify reads its arguments by position; the empty string stands in the icon's place.
    call << m_applicationName << replacedId << QString() << notification.title << bodyText(notification.body)
         << flattened(notification.actions) << hints << serverDefaultExpiry;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcPlatform) << "Could not show notification:" << reply.errorMessage();
        return std::nullopt;
    }
    const quint32 id = reply.arguments().first().toUInt();
    // The server may answer a replacement with a new id, for example 9 for 7. Then 7 is dropped,
    // so a late action on it is ignored.
    if (replacedId != 0 && replacedId != id)
        forget(replacedId);
    m_shown.insert(id);
    if (!notification.identifier.isEmpty())
        m_idsByIdentifier.insert(notification.identifier, id);
    return id;
}

QString DBusDesktopNotifications::bodyText(const QString& body)
{
    // Empty until the server has answered once; after that the answer is kept and no further query
    // is made.
    if (!m_serverReadsMarkup) {
        const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
        // Asked again next time: the server may not have started yet.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return body;
        m_serverReadsMarkup = reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    }
    // Titles come from web pages: "&" or "<a href=…>" in one must show as typed, not as markup.
    return *m_serverReadsMarkup ? body.toHtmlEscaped() : body;
}

// The id stays tracked when the call fails, so actions on a notification that is still visible
// keep working.
bool DBusDesktopNotifications::close(quint32 notificationId)
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    call << notificationId;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform) << "Could not close notification" << notificationId << ":" << reply.errorMessage();
        return false;
    }
    forget(notificationId);
    return true;
}

void DBusDesktopNotifications::setActionHandler(ActionHandler handler) { m_actionHandler = std::move(handler); }

void DBusDesktopNotifications::handleActionInvoked(uint notificationId, const QString& actionKey)
{
    // The service broadcasts every application's actions; only ours are answered.
    if (!m_shown.contains(notificationId) || !m_actionHandler)
        return;
    // The id is not forgotten here; that waits until the notification is closed or replaced.
    m_actionHandler(notificationId, actionKey);
}

// Arrives for other applications' notifications too; forgetting an unknown id changes nothing. The
// reason for closing is not used.
void DBusDesktopNotifications::handleNotificationClosed(uint notificationId, uint) { forget(notificationId); }

void DBusDesktopNotifications::forget(quint32 notificationId)
{
    m_shown.remove(notificationId);
    // The map is keyed by identifier, so the id has to be searched for among the values. Erasing
    // invalidates the iterator, which is why the loop continues from the one that erase returns.
    for (auto entry = m_idsByIdentifier.begin(); entry != m_idsByIdentifier.end();) {
        if (entry.value() == notificationId)
            entry = m_idsByIdentifier.erase(entry);
        else
            ++entry;
    }
}

} // namespace Platform
