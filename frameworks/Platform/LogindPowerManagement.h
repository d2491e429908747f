#pragma once

#include "Platform/PowerManagement.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QHash>

namespace Platform {

// Power management through systemd-logind: an inhibitor lock is a file descriptor
// that holds off sleep for as long as it stays open.
class LogindPowerManagement : public PowerManagement {
public:
    explicit LogindPowerManagement(const QDBusConnection& bus = QDBusConnection::systemBus());

    std::optional<quint64> inhibit(const QString& name) override;
    void release(quint64 token) override;
    bool suspend() override;

    int heldCount() const { return int(m_locks.size()); }

private:
    QDBusConnection m_bus;
    QHash<quint64, QDBusUnixFileDescriptor> m_locks;
    quint64 m_nextToken = 1;
};

} // namespace Platform
