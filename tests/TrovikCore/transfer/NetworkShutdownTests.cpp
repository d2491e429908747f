/*
 * Checks that the process can exit while network work is still pending. Each test runs this same
 * program again as a child with TROVIK_EXIT_CHILD set; the child starts the requests and returns
 * at once, so the application goes down around them. In the first test the child also registers a
 * routine that inspects watched() during the shutdown and reports trouble through exit codes 3 and
 * 4. The parent expects a normal exit with code 0.
 */
#include "LoopbackHttpServer.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The QPointers become null when their objects are deleted, so the check at shutdown can tell a
// deleted object from a living one without touching freed memory.
struct Watched {
    QPointer<QNetworkAccessManager> manager;
    QPointer<QNetworkReply> held;
    bool fetchAnswered = false;
};

// Shared through a function because the post routine is a plain function without arguments and
// cannot capture anything.
Watched& watched()
{
    static Watched state;
    return state;
}

// Registered before the engine's manager exists, so it runs after the engine's own clean-up
// and before the application object is gone.
void checkWhileTheApplicationGoes()
{
    Watched& state = watched();
    const char* fault = nullptr;
    if (state.manager)
        fault = "the engine's network manager outlives the application";
    else if (!state.fetchAnswered)
        fault = "a fetch under way was never answered";
    else if (!state.held)
        fault = "a reply its owner still holds was deleted";
    if (fault) {
        std::fprintf(stderr, "%s\n", fault);
        // Ends at once with this code, so that no later clean-up can crash or hang and hide the
        // fault.
        std::_Exit(3);
    }
    // Still a usable object without its manager.
    if (state.held->error() != QNetworkReply::OperationCanceledError) {
        std::fprintf(stderr, "the held reply was not cancelled\n");
        std::_Exit(4);
    }
    // The holder must be able to delete its reply even after the manager is gone.
    delete state.held.data();
}

// Runs this test again in a child process that does the work and ends right away.
void expectCleanExitOfChild(const char* filter)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sends the child into the working branch. Without it the child would start a child of its
    // own, and so on.
    environment.insert(QStringLiteral("TROVIK_EXIT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + QLatin1String(filter) });
    // A child that hangs while shutting down fails here after 30 seconds.
    ASSERT_TRUE(child.waitForFinished(30000));
    const std::string errors = child.readAllStandardError().toStdString();
    // A crash and a wrong exit code are checked apart, since the code only means something after a
    // normal exit. The child's error output is attached because it names the fault.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(child.exitCode(), 0) << errors;
}

} // namespace

// The process must end cleanly while the engine still waits on the network.
TEST(NetworkShutdown, TheProcessEndsCleanlyWithRequestsUnderWay)
{
    if (qEnvironmentVariableIsSet("TROVIK_EXIT_CHILD")) {
        qAddPostRoutine(&checkWhileTheApplicationGoes);
        LoopbackHttpServer server;
        ASSERT_TRUE(server.listen());
        LoopbackHttpServer::Route silent;
        // A minute is far longer than the child runs, so neither request has been answered when it
        // exits.
        silent.delayMs = 60000;
        server.setRoute(QStringLiteral("/silent"), silent);

        QNetworkAccessManager* manager = ZRNetworkAccess::manager();
        watched().manager = manager;
        ZRResourceFetch::fetch(manager, server.url(QStringLiteral("/silent")), QByteArray(), QCoreApplication::instance(),
            [](const ZRResourceFetchResult&) { watched().fetchAnswered = true; });
        watched().held = manager->get(QNetworkRequest(server.url(QStringLiteral("/silent"))));
        // Waits for both requests, the fetch and the held reply, to reach the server. Otherwise
        // the child might exit before anything was under way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests(QStringLiteral("/silent")).size() == 2; }, 10000));
        return;
    }
    // This must match the full name of the test. With a filter that matches nothing, the child
    // would run no test and still exit with 0.
    expectCleanExitOfChild("NetworkShutdown.TheProcessEndsCleanlyWithRequestsUnderWay");
}

// The shared queue lives as long as the application, with whatever it is doing at the time.
TEST(NetworkShutdown, TheProcessEndsCleanlyWhileTheSharedQueueWorks)
{
    if (qEnvironmentVariableIsSet("TROVIK_EXIT_CHILD")) {
        // Owned by the application, so the server is still there after this function returns.
        auto* server = new LoopbackHttpServer(QCoreApplication::instance());
        ASSERT_TRUE(server->listen());
        LoopbackHttpServer::Route slow;
        slow.body = QByteArray(1 << 20, 'x');
        // One MiB at 20000 bytes per second takes about 52 seconds, so the download is still
        // running at exit.
        slow.bytesPerSecond = 20000;
        server->setRoute(QStringLiteral("/slow.mp4"), slow);
        LoopbackHttpServer::Route silent;
        silent.delayMs = 60000;
        silent.contentType = "text/html";
        server->setRoute(QStringLiteral("/silent"), silent);
        // The folder is removed when this branch returns, while the download into it is still
        // going on.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(folder.path()));

        ZRDownloadsController& queue = ZRDownloadsController::shared();
        queue.processLinks({ server->url(QStringLiteral("/slow.mp4")), server->url(QStringLiteral("/silent")) }, std::nullopt,
            ZRDownloader::PostProcessingOption::None);
        queue.startDownloads();
        // The exit should meet both stages of the queue: one link downloading and the other still
        // waiting for its first answer.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return queue.numberOfActiveDownloaders() == 1 && !server->requests(QStringLiteral("/silent")).isEmpty();
        }, 10000));
        QTest::qWait(100);
        return;
    }
    expectCleanExitOfChild("NetworkShutdown.TheProcessEndsCleanlyWhileTheSharedQueueWorks");
}
