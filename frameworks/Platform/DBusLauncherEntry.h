#pragma once

#include "Platform/LauncherEntry.h"

#include <QDBusConnection>
#include <QVariantMap>

namespace Platform {

// Launcher progress and count through the com.canonical.Unity.LauncherEntry signal,
// which docks and task bars of several desktops listen to.
class DBusLauncherEntry : public LauncherEntry {
public:
    explicit DBusLauncherEntry(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                               const QString& applicationUri = QStringLiteral("application://trovik.desktop"));

    bool setProgress(double progress, bool visible) override;
    bool setCount(qint64 count, bool visible) override;

private:
    bool update(const QVariantMap& properties);

    QDBusConnection m_bus;
    QString m_applicationUri;
    bool m_reportedMissingBus = false;
};

} // namespace Platform
