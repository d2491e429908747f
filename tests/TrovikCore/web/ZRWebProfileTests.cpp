/*
 * Checks the shared browser profile in a live web engine. The first test looks at its identity and
 * storage folders, the second loads a page from a loopback server and follows its cookie into the
 * profile's cookie store. Loading, scripts and cookie signals are asynchronous, so each is waited
 * for on the event loop.
 */
#include "TrovikCore/web/ZRWebProfile.h"

#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {
// Turns the asynchronous runJavaScript into a plain call by spinning the event loop until the
// callback has run. If none comes within ten seconds, the test fails and an invalid QVariant is
// returned.
QVariant evaluated(QWebEnginePage& page, const QString& script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return result;
}
} // namespace

TEST(ZRWebProfile, IsOnePersistentProfileKeptInTheDataAndCacheFolders)
{
    QWebEngineProfile* profile = ZRWebProfile::shared();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile, ZRWebProfile::shared());
    // An off-the-record profile would keep its cookies in memory only.
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_TRUE(profile->persistentStoragePath().startsWith(TestEnvironment::current().dataHome()));
    EXPECT_TRUE(profile->cachePath().startsWith(TestEnvironment::current().cacheHome()));
}

TEST(ZRWebProfile, LoadsALoopbackPageAndKeepsItsCookie)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    LoopbackHttpServer::Route route;
    route.body = "<html><head><title>Loopback</title></head><body><p id=text>served</p></body></html>";
    route.contentType = "text/html; charset=utf-8";
    route.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=signed-in; Max-Age=3600; Path=/")));
    server.setRoute(QStringLiteral("/page.html"), route);

    QWebEngineProfile* profile = ZRWebProfile::shared();
    QList<QByteArray> cookies;
    // The store outlives the test; the listener must not.
    QObject listener;
    // With listener as context the connection ends when listener is destroyed, which happens
    // before cookies goes, as it was declared later.
    QObject::connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, &listener,
        [&](const QNetworkCookie& cookie) { cookies.append(cookie.name() + '=' + cookie.value()); });

    QWebEnginePage page(profile);
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(server.url(QStringLiteral("/page.html")));
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(page.title(), QStringLiteral("Loopback"));
    EXPECT_EQ(evaluated(page, QStringLiteral("document.getElementById('text').textContent")).toString(), QStringLiteral("served"));
    // The signal may come after loadFinished, so the cookie gets up to five more seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cookies.contains("session=signed-in"); }, 5000));
}
