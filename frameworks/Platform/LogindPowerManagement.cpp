/*
 * Calls logind's manager over D-Bus to hold off idle sleep and to suspend the machine. inhibit()
 * stores the descriptor it gets under a token, and release() drops it by that token, while
 * suspend() keeps no state. The calls block until the bus replies, and a failure is logged and
 * returned as a value.
 */
#include "Platform/LogindPowerManagement.h"

#include "Platform/PlatformLog.h"

#include <QDBusMessage>

namespace Platform {

namespace {
QDBusMessage managerCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"), method);
}
} // namespace

LogindPowerManagement::LogindPowerManagement(const QDBusConnection& bus)
    : m_bus(bus)
{
}

std::optional<quint64> LogindPowerManagement::inhibit(const QString& name)
{
    if (!m_bus.isConnected()) {
        qCInfo(lcPlatform) << "No system bus; cannot hold off sleep for" << name;
        return std::nullopt;
    }
    QDBusMessage call = managerCall(QStringLiteral("Inhibit"));
    // Only idle sleep: a sleep the user asks for still goes ahead, as it does for a running download elsewhere.
    call << QStringLiteral("idle") << QStringLiteral("Trovik") << name << QStringLiteral("block");
    const QDBusMessage reply = m_bus.call(call);
    const QList<QVariant> arguments = reply.arguments();
    // A reply without arguments counts as a refusal too, because first() below needs a non-empty
    // list.
    if (reply.type() != QDBusMessage::ReplyMessage || arguments.isEmpty()) {
        qCWarning(lcPlatform) << "Sleep inhibition refused for" << name << ":" << reply.errorMessage();
        return std::nullopt;
    }
    // Copies share one descriptor, so the copy put in m_locks keeps it open after the reply and
    // this local are gone.
    const auto lock = qvariant_cast<QDBusUnixFileDescriptor>(arguments.first());
    if (!lock.isValid()) {
        qCWarning(lcPlatform) << "Sleep inhibition for" << name << "returned no lock";
        return std::nullopt;
    }
    // Tokens count up from 1 and are not handed out again after release(), so an old token cannot
    // drop a newer lock.
    const quint64 token = m_nextToken++;
    m_locks.insert(token, lock);
    return token;
}

void LogindPowerManagement::release(quint64 token)
{
    // The last copy of the descriptor closes it, which ends the inhibition.
    m_locks.remove(token);
}

bool LogindPowerManagement::suspend()
{
    if (!m_bus.isConnected()) {
        qCInfo(lcPlatform) << "No system bus; cannot put the computer to sleep";
        return false;
    }
    QDBusMessage call = managerCall(QStringLiteral("Suspend"));
    // The argument is logind's "interactive" flag: false means that the user is not prompted for
    // authorization.
    call << false;
    const QDBusMessage reply = m_bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform) << "Sleep refused:" << reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace Platform
