/*
 * Turns progress and count changes into property maps and broadcasts them as a D-Bus signal that
 * names the application by its URI. Both setters share one sending step, which passes on just the
 * keys it is given, so a progress change says nothing about the count. A true result means that
 * the signal was queued, not that a launcher showed it.
 */
#include "Platform/DBusLauncherEntry.h"

#include "Platform/PlatformLog.h"

#include <QDBusMessage>
#include <algorithm>
#include <cmath>

namespace Platform {

DBusLauncherEntry::DBusLauncherEntry(const QDBusConnection& bus, const QString& applicationUri)
    : m_bus(bus)
    , m_applicationUri(applicationUri)
{
}

bool DBusLauncherEntry::setProgress(double progress, bool visible)
{
    // NaN is tested first because std::clamp would return it unchanged. 1.7 becomes 1.0 and -0.2
    // becomes 0.0.
    const double shown = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    return update({ { QStringLiteral("progress"), shown },
                    { QStringLiteral("progress-visible"), visible } });
}

bool DBusLauncherEntry::setCount(qint64 count, bool visible)
{
    return update({ { QStringLiteral("count"), count }, { QStringLiteral("count-visible"), visible } });
}

bool DBusLauncherEntry::update(const QVariantMap& properties)
{
    if (!m_bus.isConnected()) {
        // Progress changes many times a second; one line is enough.
        if (!m_reportedMissingBus)
            qCInfo(lcPlatform) << "No session bus; launcher progress and count are not shown";
        m_reportedMissingBus = true;
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/maroveld/Trovik/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    signal << m_applicationUri << properties;
    if (!m_bus.send(signal)) {
        qCWarning(lcPlatform) << "Could not send the launcher update:" << m_bus.lastError().message();
        return false;
    }
    return true;
}

} // namespace Platform
