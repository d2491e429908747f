#pragma once

#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Stand-ins for the desktop's D-Bus services, served on a PrivateBus. They run on
// the bus's service thread; tests read what they recorded through the locked accessors.

class FakeLogin1Manager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogin1Manager() override;

    QStringList inhibitions() const; // "what|who|why|mode"
    QList<bool> suspendRequests() const;
    // True once every copy of the lock handed out for inhibition number index is closed.
    bool isLockClosed(int index) const;
    void setRefusing(bool refusing);

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);
    void Suspend(bool interactive);

private:
    mutable QMutex m_mutex;
    QStringList m_inhibitions;
    QList<int> m_lockReadEnds;
    QList<bool> m_suspendRequests;
    bool m_refusing = false;
};

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Received> received() const;
    QList<uint> closed() const;
    void setCapabilities(const QStringList& capabilities);

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);

private:
    mutable QMutex m_mutex;
    QList<Received> m_received;
    QList<uint> m_closed;
    QStringList m_capabilities { QStringLiteral("actions"), QStringLiteral("body") };
    uint m_lastId = 40;
};

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown() const;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);

private:
    mutable QMutex m_mutex;
    QStringList m_shown;
};

// Hears the launcher updates that any connection on the bus broadcasts.
class LauncherEntryListener : public QObject {
    Q_OBJECT
public:
    struct Received {
        QString applicationUri;
        QVariantMap properties;
    };
    QList<Received> updates;

public slots:
    void Update(const QString& applicationUri, const QVariantMap& properties);
};
