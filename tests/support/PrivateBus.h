#pragma once

#include <QDBusConnection>
#include <QList>
#include <QProcess>
#include <QThread>

// A bus daemon of the test's own, so the real D-Bus code paths run against fake
// services without touching the machine's buses. Services live on a thread of
// their own because the code under test makes blocking calls from the main thread.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString& connectionName) const;
    // A connection to a bus that is not there, as on a machine without one.
    static QDBusConnection absent(const QString& connectionName);

    // Owns service, exports its slots at path under the well-known name.
    void serve(const QString& serviceName, const QString& path, QObject* service);
    QDBusConnection serviceConnection() const;

private:
    QProcess m_daemon;
    QString m_address;
    QThread m_serviceThread;
    QList<QObject*> m_services;
    mutable QStringList m_connectionNames;
};
