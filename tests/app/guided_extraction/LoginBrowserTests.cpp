/*
 * Runs the login browser against a loopback HTTP server and checks that a cookie set by a page
 * there goes out with requests sent through the engine's network manager. It also checks that in
 * automated mode the login prompt becomes a log entry in place of a window. Both tests work on
 * process-wide state: the current helper, the engine's cookie jar, the log of suppressed actions
 * and the automated-mode preference.
 */
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ui/guided_extraction/ZRLoginHelper.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QWebEnginePage>

TEST_F(GuidedExtractionTest, ASignInInTheLoginBrowserGoesWithTheEnginesRequestsToThatSite)
{
    LoopbackHttpServer::Route login;
    login.body = "<html><head><title>Signed in</title></head><body>Welcome</body></html>";
    login.contentType = "text/html";
    login.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("member=42; Max-Age=3600; Path=/")));
    server.setRoute(QStringLiteral("/login"), login);
    server.serveBytes(QStringLiteral("/video.mp4"), QByteArray(64, 'v'), "video/mp4");

    ZRLoginHelper::showLoginBrowser(server.url(QStringLiteral("/login")));
    ZRLoginHelper* helper = ZRLoginHelper::current();
    ASSERT_NE(helper, nullptr);
    ASSERT_TRUE(helper->window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper->page() && helper->page()->title() == QStringLiteral("Signed in"); }, 20000));

    bool fetched = false;
    QObject context;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The page title can change before the cookie has reached the engine's jar, so the test
        // waits for the jar too; a fetch sent earlier could go out without a Cookie header.
        return !ZRNetworkAccess::manager()->cookieJar()->cookiesForUrl(server.url(QStringLiteral("/video.mp4"))).isEmpty();
    }, 5000));
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), server.url(QStringLiteral("/video.mp4")), QByteArray(), &context,
        [&](const ZRResourceFetchResult&) { fetched = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched; }, 10000));
    const QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/video.mp4"));
    ASSERT_EQ(requests.size(), 1);
    // Max-Age and Path only tell the jar how to keep the cookie, so just the name and value come
    // back.
    EXPECT_EQ(requests.first().header("cookie"), QByteArray("member=42"));

    helper->window()->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return ZRLoginHelper::current() == nullptr; }, 2000));
}

TEST_F(GuidedExtractionTest, InAutomatedModeTheLoginPromptIsKeptInTheLogUnlessAskedFor)
{
    ZREnginePreferences::runInAutomatedMode.set(true);
    ZRLoginHelper helper(server.url(QStringLiteral("/login")), std::nullopt, ZRLoginHelper::Configuration::defaultConfiguration());
    // With false the prompt stays suppressed: no window is made and a Login entry ends up last in
    // the log. With true the same helper opens its window although automated mode is still on.
    helper.runModal(false);
    EXPECT_EQ(helper.window(), nullptr);
    ASSERT_FALSE(SuppressedActionsLogManager::shared().actions().isEmpty());
    EXPECT_EQ(SuppressedActionsLogManager::shared().actions().last().type, SuppressedAction::ActionType::Login);
    helper.runModal(true);
    ASSERT_NE(helper.window(), nullptr);
    EXPECT_TRUE(helper.window()->isVisible());
    ZREnginePreferences::runInAutomatedMode.set(false);
}
