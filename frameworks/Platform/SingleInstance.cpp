/*
 * Uses a local socket and a lock file to let one instance run and later starts reach it. claim()
 * takes the lock and tries to forward the arguments; if nobody listens, it keeps the lock until
 * listen() has opened the socket. On the running side, receive() decodes the message, acknowledges
 * it and emits argumentsReceived(). The sending side uses blocking socket waits and so needs no
 * event loop, whereas the receiving side depends on one.
 */
#include "Platform/SingleInstance.h"

#include "Platform/PlatformLog.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <unistd.h>

namespace Platform {

namespace {
const QString messageTag = QStringLiteral("trovik-arguments");
constexpr quint32 messageVersion = 1;
constexpr char acknowledgement = 'A';
constexpr int connectTimeoutMs = 1000;
constexpr int answerTimeoutMs = 5000;
constexpr int lockTimeoutMs = 5000;
// A start that takes longer than this to begin listening is taken to have hung.
constexpr int staleStartLockMs = 10000;

// The field order and stream version must match what receive() reads; a change to the layout calls
// for a new messageVersion.
QByteArray encode(const QStringList& arguments, const QString& workingDirectory)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << messageTag << messageVersion << arguments << workingDirectory;
    return message;
}
} // namespace

SingleInstance::SingleInstance(const QString& serverPath, QObject* parent)
    : QObject(parent)
    , m_serverPath(serverPath)
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server.nextPendingConnection())
            receive(connection);
    });
}

SingleInstance::~SingleInstance() { m_server.close(); }

QString SingleInstance::defaultServerPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    // User 1000 with XDG_RUNTIME_DIR set to /run/user/1000 gets /run/user/1000/trovik-1000.socket.
    // The id keeps users apart when the folder is the shared temporary one.
    return folder + QStringLiteral("/trovik-%1.socket").arg(::getuid());
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments, const QString& workingDirectory)
{
    // The lock makes "is anyone listening? if not, listen" one step between two starts.
    m_startLock = std::make_unique<QLockFile>(m_serverPath + QStringLiteral(".lock"));
    m_startLock->setStaleLockTime(staleStartLockMs);
    if (!m_startLock->tryLock(lockTimeoutMs))
        qCWarning(lcPlatform) << "Going on without the start lock" << m_startLock->fileName() << m_startLock->error();

    switch (forward(arguments, workingDirectory)) {
    case Forwarding::Delivered:
        m_startLock.reset();
        return Outcome::Forwarded;
    case Forwarding::NotAnswered:
        m_startLock.reset();
        return Outcome::Unavailable;
    // The lock stays held here, so that another start waits in tryLock() until listen() has
    // created the socket and released it.
    case Forwarding::NobodyListening:
        return Outcome::Primary;
    }
    return Outcome::Unavailable;
}

bool SingleInstance::listen()
{
    // Whatever socket is left belongs to an instance that is gone (claim() found nobody).
    QLocalServer::removeServer(m_serverPath);
    // Has to be set before listen(), which creates the socket with access for this user only.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    const bool listening = m_server.listen(m_serverPath);
    if (!listening)
        qCWarning(lcPlatform) << "Cannot listen for later starts at" << m_serverPath << ":" << m_server.errorString();
    // Released on failure too, or later starts would wait for a lock that no longer guards
    // anything.
    m_startLock.reset();
    return listening;
}

SingleInstance::Outcome SingleInstance::start(const QStringList& arguments, const QString& workingDirectory)
{
    const Outcome outcome = claim(arguments, workingDirectory);
    if (outcome != Outcome::Primary)
        return outcome;
    return listen() ? Outcome::Primary : Outcome::Unavailable;
}

SingleInstance::Forwarding SingleInstance::forward(const QStringList& arguments, const QString& workingDirectory) const
{
    // A missing file settles the question without a connection attempt. A file alone proves
    // little, since it outlives an instance that crashed, hence the connection below.
    const QFileInfo socketFile(m_serverPath);
    if (!socketFile.exists())
        return Forwarding::NobodyListening;
    if (socketFile.ownerId() != ::getuid()) {
        // Someone else's socket at our name must not receive our arguments.
        qCWarning(lcPlatform) << "The instance socket" << m_serverPath << "belongs to another user";
        return Forwarding::NotAnswered;
    }
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        qCInfo(lcPlatform) << "Replacing the socket of an instance that is gone:" << socket.errorString();
        return Forwarding::NobodyListening;
    }
    socket.write(encode(arguments, workingDirectory));
    // Each round waits for more bytes to leave. A timeout or error ends the loop, and the missing
    // acknowledgement then yields NotAnswered.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(answerTimeoutMs)) { }
    if (socket.waitForReadyRead(answerTimeoutMs) && socket.read(1) == QByteArray(1, acknowledgement))
        return Forwarding::Delivered;
    qCWarning(lcPlatform) << "The running instance did not take the arguments:" << socket.errorString();
    return Forwarding::NotAnswered;
}

void SingleInstance::receive(QLocalSocket* connection)
{
    // Deletion is deferred because abort() and disconnectFromServer() can emit this signal while
    // the handler below is still using the socket.
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    // A peer that never completes its message does not hold the connection forever.
    QTimer::singleShot(answerTimeoutMs, connection, [connection] { connection->abort(); });
    connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
        QDataStream in(connection);
        in.setVersion(QDataStream::Qt_6_0);
        // A message may arrive in pieces. If 20 of 90 bytes are there, the commit fails and the 20
        // go back to be read again from the start at the next readyRead.
        in.startTransaction();
        QString tag;
        quint32 version = 0;
        QStringList arguments;
        QString workingDirectory;
        in >> tag >> version >> arguments >> workingDirectory;
        if (!in.commitTransaction())
            return;
        if (tag != messageTag || version != messageVersion) {
            qCWarning(lcPlatform) << "Ignoring a message that is not from a later start";
            connection->abort();
            return;
        }
        connection->write(QByteArray(1, acknowledgement));
        connection->flush();
        connection->disconnectFromServer();
        // Emitted after the acknowledgement, so that slow slots do not use up the time the later
        // start waits for its answer.
        emit argumentsReceived(arguments, workingDirectory);
    });
}

} // namespace Platform
