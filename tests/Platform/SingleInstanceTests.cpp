/*
 * Tests that the first start on a socket path becomes the primary instance, and that later starts
 * hand it their arguments and working folder instead of running beside it. The outcome is Primary,
 * Forwarded or Unavailable. The primary answers from the event loop of the main thread, so later
 * starts run on another thread or in another process while the test waits with eventually().
 * Further cases cover what a crash leaves behind, a server that never answers and a message from a
 * stranger.
 */
#include "Platform/SingleInstance.h"

#include "Eventually.h"
#include "TestEnvironment.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using Platform::SingleInstance;

namespace {
// These would be damaged by joining and splitting on a separator: an empty argument, spaces, a
// line break and text outside ASCII. They must arrive as the same six strings.
const QStringList awkwardArguments { QStringLiteral("download"), QStringLiteral("--destination"),
                                     QStringLiteral("/home/me/My Videos/Ünïcødé 视频"), QStringLiteral(""),
                                     QStringLiteral("https://example.com/watch?v=1&t=2 3"),
                                     QStringLiteral("line one\nline two") };
const QString awkwardFolder = QStringLiteral("/tmp/wörking dir");

// The name keeps tests apart: each uses a socket of its own in the test's runtime folder.
QString serverPath(const QString& name)
{
    return TestEnvironment::current().runtimeDir() + QLatin1Char('/') + name + QStringLiteral(".socket");
}

// Runs a later start on a thread of its own: it blocks while the first instance,
// on the main thread, must keep serving events to answer it.
SingleInstance::Outcome startLater(const QString& path, const QStringList& arguments, const QString& workingDirectory)
{
    SingleInstance::Outcome outcome = SingleInstance::Outcome::Unavailable;
    // The instance is created inside the thread so that the object and its sockets belong to the
    // thread that uses them. The lambda refers to locals of startLater(), which must therefore not
    // return before the thread has ended.
    std::unique_ptr<QThread> later(QThread::create([&] {
        SingleInstance instance(path);
        outcome = instance.claim(arguments, workingDirectory);
    }));
    later->start();
    // Waiting this way keeps the main thread's events running, so the first instance can answer.
    // Calling wait() straight away would block that thread and leave the later start without an
    // answer.
    eventually([&] { return later->isFinished(); });
    // Joining the thread makes outcome complete before it is read, and keeps the QThread from
    // being destroyed while it runs.
    later->wait();
    return outcome;
}

// What a crashed instance leaves: a socket file that nobody listens on.
void leaveStaleSocket(const QString& path)
{
    // bind() creates the socket file, and closing the descriptor does not remove it. Without a
    // listen() call, a connection to it is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array; qstrncpy cuts a longer path to fit and always ends it with
    // a zero byte.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

using Received = QPair<QStringList, QString>;

// Everything an instance received; declared after the instance, so it goes first.
struct Recorder : QList<Received> {
    explicit Recorder(SingleInstance& instance)
    {
        QObject::connect(&instance, &SingleInstance::argumentsReceived,
                         [this](const QStringList& arguments, const QString& folder) { append({ arguments, folder }); });
    }
};
} // namespace

TEST(SingleInstance, DefaultPathIsPerUserInTheRuntimeFolder)
{
    // The user id in the name gives each user a socket of their own.
    EXPECT_EQ(SingleInstance::defaultServerPath(),
              TestEnvironment::current().runtimeDir() + QStringLiteral("/trovik-%1.socket").arg(::getuid()));
}

TEST(SingleInstance, LaterStartForwardsArgumentsAndWorkingDirectory)
{
    const QString path = serverPath(QStringLiteral("forward"));
    SingleInstance first(path);
    const Recorder received(first);
    ASSERT_EQ(first.start({ QStringLiteral("trovik") }, QDir::currentPath()), SingleInstance::Outcome::Primary);

    EXPECT_EQ(startLater(path, awkwardArguments, awkwardFolder), SingleInstance::Outcome::Forwarded);
    // A start without arguments is still forwarded, and reaches the first instance as an empty
    // list with its folder.
    EXPECT_EQ(startLater(path, {}, QStringLiteral("/")), SingleInstance::Outcome::Forwarded);
    ASSERT_TRUE(eventually([&] { return received.size() == 2; }));
    EXPECT_EQ(received.at(0), Received(awkwardArguments, awkwardFolder));
    EXPECT_EQ(received.at(1), Received({}, QStringLiteral("/")));
}

TEST(SingleInstance, DistinctNamesDoNotMeet)
{
    SingleInstance first(serverPath(QStringLiteral("one")));
    SingleInstance second(serverPath(QStringLiteral("two")));
    EXPECT_EQ(first.start({}, QString()), SingleInstance::Outcome::Primary);
    EXPECT_EQ(second.start({}, QString()), SingleInstance::Outcome::Primary);
}

TEST(SingleInstance, StaleSocketAndLockOfACrashedInstanceDoNotBlockTheNextStart)
{
    const QString path = serverPath(QStringLiteral("stale"));
    leaveStaleSocket(path);
    ASSERT_TRUE(QFileInfo::exists(path));
    // A lock file whose process is long gone.
    QFile lock(path + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // These lines follow the layout of a QLockFile: process id, application name, host name. The
    // host must be this machine, because a process id can be checked only where it was given out.
    // The id lies far above the highest that Linux hands out (4194304), so no running process can
    // have it.
    lock.write("2147483000\ntrovik\n" + QHostInfo::localHostName().toUtf8() + "\n");
    lock.close();

    SingleInstance next(path);
    const Recorder received(next);
    ASSERT_EQ(next.start({}, QString()), SingleInstance::Outcome::Primary);
    // Becoming primary is not enough; the new instance must also be reachable at the path where
    // the dead socket was.
    EXPECT_EQ(startLater(path, { QStringLiteral("again") }, QString()), SingleInstance::Outcome::Forwarded);
    EXPECT_TRUE(eventually([&] { return received.size() == 1; }));
}

TEST(SingleInstance, InstanceThatDoesNotAnswerIsNotJoinedNorReplaced)
{
    const QString path = serverPath(QStringLiteral("hung"));
    QLocalServer hung; // accepts connections but never reads them
    ASSERT_TRUE(hung.listen(path));
    SingleInstance later(path);
    // The connection succeeds but no answer comes. Taking over the path would cut off an instance
    // that may just be busy, so the result is Unavailable, and the two checks below confirm that
    // the other server still listens and this one does not.
    EXPECT_EQ(later.claim({ QStringLiteral("x") }, QString()), SingleInstance::Outcome::Unavailable);
    EXPECT_TRUE(hung.isListening());
    EXPECT_FALSE(later.isListening());
}

TEST(SingleInstance, IgnoresMessagesThatAreNotFromALaterStart)
{
    const QString path = serverPath(QStringLiteral("garbage"));
    SingleInstance first(path);
    const Recorder received(first);
    ASSERT_EQ(first.start({}, QString()), SingleInstance::Outcome::Primary);

    QLocalSocket stranger;
    stranger.connectToServer(path);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // A readable stream of a string, a number, a list and a folder, but not one written by
    // SingleInstance.
    out << QStringLiteral("something-else") << quint32(1) << QStringList { QStringLiteral("x") } << QString();
    stranger.write(message);
    stranger.flush();
    // The primary hangs up on the stranger. Waiting for that means the message has been dealt with
    // by the time the empty record is checked.
    EXPECT_TRUE(eventually([&] { return stranger.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(received.size(), 0);

    // A rejected message must not stop the primary from serving genuine later starts.
    EXPECT_EQ(startLater(path, { QStringLiteral("real") }, QString()), SingleInstance::Outcome::Forwarded);
    ASSERT_TRUE(eventually([&] { return received.size() == 1; }));
    EXPECT_EQ(received.first().first, QStringList { QStringLiteral("real") });
}

TEST(SingleInstance, ClosingRemovesTheSocketSoTheNextStartIsPrimary)
{
    const QString path = serverPath(QStringLiteral("closing"));
    {
        // The scope ends the first instance before the next one starts on the same path.
        SingleInstance first(path);
        ASSERT_EQ(first.start({}, QString()), SingleInstance::Outcome::Primary);
    }
    SingleInstance next(path);
    EXPECT_EQ(next.start({}, QString()), SingleInstance::Outcome::Primary);
}

// The later starts of SeparateProcessesForwardToTheFirst: this test binary run again.
TEST(SingleInstanceChild, ClaimsAndExits)
{
    // Path and arguments come through the environment, because the command line carries the gtest
    // filter. In an ordinary run of the suite the variable is not set and this test skips.
    const QString path = qEnvironmentVariable("TROVIK_TEST_INSTANCE_PATH");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the later start of another test";
    QStringList arguments;
    // JSON keeps the empty argument and the line break intact inside one environment variable.
    for (const auto& value : QJsonDocument::fromJson(qgetenv("TROVIK_TEST_INSTANCE_ARGUMENTS")).array())
        arguments.append(value.toString());
    SingleInstance instance(path);
    // A failed expectation makes this process exit with a code other than 0, which is how the
    // parent test learns of it.
    EXPECT_EQ(instance.claim(arguments, QDir::currentPath()), SingleInstance::Outcome::Forwarded);
    EXPECT_FALSE(instance.isListening());
}

TEST(SingleInstance, SeparateProcessesForwardToTheFirst)
{
    const QString path = serverPath(QStringLiteral("processes"));
    SingleInstance first(path);
    const Recorder received(first);
    ASSERT_EQ(first.start({}, QString()), SingleInstance::Outcome::Primary);

    // The child reports its current folder, so this name, with a space and a letter outside ASCII,
    // has to come back unchanged.
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/start här");
    QDir().mkpath(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TROVIK_TEST_INSTANCE_PATH"), path);
    environment.insert(QStringLiteral("TROVIK_TEST_INSTANCE_ARGUMENTS"),
                       QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(awkwardArguments)).toJson()));
    // QProcess cannot be copied and QList needs elements that can, hence the shared pointers.
    QList<std::shared_ptr<QProcess>> later;
    for (int i = 0; i < 2; ++i) {
        auto process = std::make_shared<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        // The filter limits the child to ClaimsAndExits. Without it the child would run the whole
        // suite, this test included, and start children of its own.
        process->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=SingleInstanceChild.*") });
        later.append(process);
    }
    // The first instance lives in this thread, so events must keep running until both children
    // have had their answer and exited.
    ASSERT_TRUE(eventually([&] {
        return std::all_of(later.begin(), later.end(), [](const auto& p) { return p->state() == QProcess::NotRunning; });
    }));
    for (const auto& process : later) {
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAll().toStdString();
    }
    // The children may arrive in either order. Both send the same arguments and folder, so each
    // entry is compared with the same pair.
    ASSERT_TRUE(eventually([&] { return received.size() == 2; }));
    for (const auto& entry : received)
        EXPECT_EQ(entry, Received(awkwardArguments, folder));
}
