/*
 * Writes a bus configuration under the test root, starts a dbus-daemon on it and takes the address
 * it prints as the one that connect() uses. The constructor returns early when the daemon is
 * missing or fails to start, which leaves the address empty and isRunning() false. serve() exports
 * an object through one shared named connection and hands it to the service thread, and the
 * destructor undoes all this in reverse.
 */
#include "PrivateBus.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>

namespace {
const QString serviceConnectionName = QStringLiteral("private-bus-services");

QString writeConfiguration(const QString& socketPath)
{
    const QString path = TestEnvironment::current().root() + QStringLiteral("/private-bus.conf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
               + socketPath.toUtf8()
               + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                 "</policy></busconfig>\n");
    // The file closes, and so flushes, as it goes out of scope here, before the constructor starts
    // the daemon that reads it.
    return path;
}
} // namespace

PrivateBus::PrivateBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    const QString configuration = writeConfiguration(TestEnvironment::current().root() + QStringLiteral("/private-bus"));
    // Keeps the daemon's error output out of the channel the address is read from.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start(daemon, { QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1") });
    if (!m_daemon.waitForStarted(5000))
        return;
    // Waits for a whole line, up to five seconds for each batch of output. If the daemon exits or
    // stays silent, the wait fails and ends the loop.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    m_serviceThread.start();
}

PrivateBus::~PrivateBus()
{
    // The thread must have stopped before the services are deleted from this one, or a call could
    // still be running in them.
    if (m_serviceThread.isRunning()) {
        m_serviceThread.quit();
        m_serviceThread.wait();
    }
    qDeleteAll(m_services);
    for (const QString& name : std::as_const(m_connectionNames))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

QDBusConnection PrivateBus::connect(const QString& connectionName) const
{
    // Remembered so that the destructor can close it. Repeated serve() calls add the same name
    // again, and Qt hands back the existing connection for it.
    m_connectionNames.append(connectionName);
    return QDBusConnection::connectToBus(m_address, connectionName);
}

QDBusConnection PrivateBus::absent(const QString& connectionName)
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + TestEnvironment::current().runtimeDir()
                                             + QStringLiteral("/no-such-bus"),
                                         connectionName);
}

QDBusConnection PrivateBus::serviceConnection() const { return connect(serviceConnectionName); }

void PrivateBus::serve(const QString& serviceName, const QString& path, QObject* service)
{
    QDBusConnection bus = serviceConnection();
    // Registering makes helper children, which must move to the thread with the service.
    bus.registerObject(path, service, QDBusConnection::ExportAllSlots);
    service->moveToThread(&m_serviceThread);
    m_services.append(service);
    // The name comes last, so a caller that finds it on the bus also finds the object.
    bus.registerService(serviceName);
}
