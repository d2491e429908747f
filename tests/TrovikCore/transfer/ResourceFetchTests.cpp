/*
 * Checks that destroying the context object of a fetch under way also drops its completion
 * callback.
 */
#include "LoopbackHttpServer.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>

TEST(ResourceFetch, AContextDestroyedWhileFetchingIsNeverCalledBack)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    LoopbackHttpServer::Route silent;
    // The answer is held back far longer than the test lasts, so a regular completion cannot set
    // the flag.
    silent.delayMs = 60000;
    server.setRoute(QStringLiteral("/silent"), silent);
    QNetworkAccessManager network;

    auto* context = new QObject;
    bool answered = false;
    ZRResourceFetch::fetch(&network, server.url(QStringLiteral("/silent")), QByteArray(), context,
        [&answered](const ZRResourceFetchResult&) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/silent")).isEmpty(); }, 10000));
    // The completion belongs to the context; running it now would reach into a half-destroyed object.
    delete context;
    // Runs the event loop for a moment, so that a callback already queued would show up.
    QTest::qWait(50);
    EXPECT_FALSE(answered);
}
