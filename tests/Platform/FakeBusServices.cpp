#include "FakeBusServices.h"

#include <QDBusConnection>
#include <QMutexLocker>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Only the read ends belong to this object; each write end went to a caller of Inhibit().
FakeLogin1Manager::~FakeLogin1Manager()
{
    for (int fd : std::as_const(m_lockReadEnds))
        ::close(fd);
}

QStringList FakeLogin1Manager::inhibitions() const
{
    QMutexLocker lock(&m_mutex);
    return m_inhibitions;
}

QList<bool> FakeLogin1Manager::suspendRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_suspendRequests;
}

bool FakeLogin1Manager::isLockClosed(int index) const
{
    // An index out of range gives descriptor -1, which poll() ignores, so the answer is false.
    QMutexLocker lock(&m_mutex);
    // The pipe reads end-of-file once no write end is left open anywhere.
    pollfd entry { m_lockReadEnds.value(index, -1), POLLIN, 0 };
    // With a timeout of 0 this never waits. An open lock has nothing to read and gives 0, while a
    // closed one is reported as a hang-up.
    if (::poll(&entry, 1, 0) != 1)
        return false;
    char byte;
    return ::read(entry.fd, &byte, 1) == 0;
}

void FakeLogin1Manager::setRefusing(bool refusing)
{
    QMutexLocker lock(&m_mutex);
    m_refusing = refusing;
}

QDBusUnixFileDescriptor FakeLogin1Manager::Inhibit(const QString& what, const QString& who, const QString& why,
                                                   const QString& mode)
{
    QMutexLocker lock(&m_mutex);
    // A refused lock is not recorded, unlike a refused Suspend().
    if (m_refusing) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Inhibitor denied by policy"));
        return {};
    }
    m_inhibitions.append(QStringList { what, who, why, mode }.join(QLatin1Char('|')));
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    // Added in the same order as the inhibitions, so the first lock has index 0 in both lists.
    m_lockReadEnds.append(ends[0]);
    // QDBusUnixFileDescriptor duplicates the descriptor. The original must be closed next, or the
    // pipe would never reach end-of-file and isLockClosed() would stay false.
    QDBusUnixFileDescriptor handedOut(ends[1]);
    ::close(ends[1]);
    return handedOut;
}

void FakeLogin1Manager::Suspend(bool interactive)
{
    QMutexLocker lock(&m_mutex);
    // Recorded before the refusal, so a test can see that a denied request was made.
    m_suspendRequests.append(interactive);
    if (m_refusing)
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Sleep denied by policy"));
}

QList<FakeNotificationServer::Received> FakeNotificationServer::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

QList<uint> FakeNotificationServer::closed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

void FakeNotificationServer::setCapabilities(const QStringList& capabilities)
{
    QMutexLocker lock(&m_mutex);
    m_capabilities = capabilities;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    QMutexLocker lock(&m_mutex);
    return m_capabilities;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap& hints, int)
{
    QMutexLocker lock(&m_mutex);
    m_received.append({ appName, replacesId, summary, body, actions, hints });
    // A replacement keeps its id; a new notification gets the next number.
    return replacesId != 0 ? replacesId : ++m_lastId;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    QMutexLocker lock(&m_mutex);
    m_closed.append(id);
}

QStringList FakeFileManager::shown() const
{
    QMutexLocker lock(&m_mutex);
    return m_shown;
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&)
{
    QMutexLocker lock(&m_mutex);
    // Appends the single URIs, so calls with one and two items leave three entries.
    m_shown.append(uris);
}

void LauncherEntryListener::Update(const QString& applicationUri, const QVariantMap& properties)
{
    updates.append({ applicationUri, properties });
}
