/*
 * Checks that cookies outlive the process that received them, which a single process cannot show
 * because its jar and profile stay in memory. The two ZRWebProfileRestart tests each make an empty
 * data folder and call run() for one ZRWebProfileRun test after another, so that each child finds
 * what the earlier one left on disk. SignsIn has to come first, since the later steps start from
 * its cookie. A child's exit code carries its outcome back to the parent.
 */
#include "TrovikCore/web/ZRWebProfile.h"

#include "LoopbackHttpServer.h"
#include "TrovikCore/web/ZRStoredBrowserCookies.h"
#include "TrovikCore/web/ZRWebsiteData.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <gtest/gtest.h>

// Each run of the application is a child process of this binary that runs one of the
// disabled tests below on a data folder shared between the runs.
namespace {
constexpr const char* sharedDataVariable = "TROVIK_TEST_RUN_DATA_HOME";

// Also points XDG_DATA_HOME at the shared folder, so it has to come before anything that looks up
// the data path. Started without the variable, a child test stops at its first assertion.
bool inChildRun()
{
    if (!qEnvironmentVariableIsSet(sharedDataVariable))
        return false;
    qputenv("XDG_DATA_HOME", qgetenv(sharedDataVariable));
    return true;
}

// Gives 0 when the child's test passed. A timeout, a failed start or a crash all become -1, so
// comparing with 0 covers each of them.
int run(const QString& test, const QString& dataHome)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(sharedDataVariable), dataHome);
    child.setProcessEnvironment(environment);
    // The child's output goes to the parent's, so its failed checks can be read there.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=ZRWebProfileRun.DISABLED_") + test });
    if (!child.waitForFinished(240000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

// Cookies are host-wide, so a download from the host carries them whatever the port.
bool jarHasSession()
{
    // Nothing connects to port 1; the URL only selects cookies by host and path.
    for (const QNetworkCookie& cookie : ZRNetworkAccess::manager()->cookieJar()->cookiesForUrl(QUrl(QStringLiteral("http://127.0.0.1:1/video.mp4")))) {
        if (cookie.name() == "session" && cookie.value() == "signed-in")
            return true;
    }
    return false;
}

// Loads `path` from a server that answers it with `setCookie`.
void visit(const QString& path, const QByteArray& setCookie)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    LoopbackHttpServer::Route route;
    route.body = "<html><body>done</body></html>";
    route.contentType = "text/html; charset=utf-8";
    route.headers.append(qMakePair(QByteArray("Set-Cookie"), setCookie));
    server.setRoute(path, route);
    // The page uses the shared profile, so the cookie lands in the storage that the next run
    // reads.
    QWebEnginePage page(ZRWebProfile::shared());
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(server.url(path));
    ASSERT_TRUE(finished.wait(30000));
}
} // namespace

TEST(ZRWebProfileRun, DISABLED_SignsIn)
{
    ASSERT_TRUE(inChildRun());
    // Max-Age makes the cookie persistent; a session cookie would not be expected to last beyond
    // this process.
    ASSERT_NO_FATAL_FAILURE(visit(QStringLiteral("/login"), "session=signed-in; Max-Age=86400; Path=/"));
    // The cookie reaches the engine's jar separately from the end of the page load, hence the
    // wait.
    EXPECT_TRUE(QTest::qWaitFor(jarHasSession, 10000));
}

TEST(ZRWebProfileRun, DISABLED_StartsAgainAndSignsOut)
{
    ASSERT_TRUE(inChildRun());
    ZRWebProfile::restoreStoredCookies();
    // Checked without a wait, so the restore has to fill the jar before it returns.
    EXPECT_TRUE(jarHasSession()) << "the sign-in of the earlier run is there at once";
    EXPECT_FALSE(ZRWebProfile::exists());
    // The site ends the stored sign-in in the browser; the engine's requests stop carrying it.
    ASSERT_NO_FATAL_FAILURE(visit(QStringLiteral("/logout"), "session=; Max-Age=0; Path=/"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !jarHasSession(); }, 10000));
}

TEST(ZRWebProfileRun, DISABLED_RemovesTheStoredSite)
{
    ASSERT_TRUE(inChildRun());
    ZRWebProfile::restoreStoredCookies();
    ZRWebsiteData& data = ZRWebsiteData::shared();
    QSignalSpy loaded(&data, &ZRWebsiteData::loaded);
    data.load();
    ASSERT_TRUE(loaded.wait(20000));
    ASSERT_EQ(data.records().size(), 1);
    EXPECT_EQ(data.records().first().name, QStringLiteral("127.0.0.1"));
    data.removeCookies({ QStringLiteral("127.0.0.1") });
    EXPECT_TRUE(data.records().isEmpty());
    // Removal has to clear the engine's jar at once as well, not only the list of records.
    EXPECT_FALSE(jarHasSession());
}

TEST(ZRWebProfileRun, DISABLED_FindsNothingStored)
{
    ASSERT_TRUE(inChildRun());
    // An unreadable file would yield no cookies either, so the missing problem is what shows that
    // the file was read and found empty.
    const ZRStoredBrowserCookies::Contents stored = ZRStoredBrowserCookies::read(ZRWebProfile::storedCookiesPath());
    EXPECT_FALSE(stored.problem.has_value()) << "the browser's file is still there, only emptied";
    EXPECT_TRUE(stored.cookies.isEmpty());
    ZRWebProfile::restoreStoredCookies();
    EXPECT_FALSE(jarHasSession());
    EXPECT_TRUE(ZRWebProfile::cookies().isEmpty());
}

TEST(ZRWebProfileRestart, ASignInFromAnEarlierRunGoesWithTheEnginesRequestsUntilTheSiteEndsIt)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    ASSERT_EQ(run(QStringLiteral("SignsIn"), dataHome.path()), 0);
    EXPECT_EQ(run(QStringLiteral("StartsAgainAndSignsOut"), dataHome.path()), 0);
}

TEST(ZRWebProfileRestart, ASiteRemovedInTheWebsiteDataManagerAfterARestartStaysRemoved)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    ASSERT_EQ(run(QStringLiteral("SignsIn"), dataHome.path()), 0);
    // This run removes the site in memory and on disk; only the third process can tell whether the
    // file was changed too.
    ASSERT_EQ(run(QStringLiteral("RemovesTheStoredSite"), dataHome.path()), 0);
    EXPECT_EQ(run(QStringLiteral("FindsNothingStored"), dataHome.path()), 0);
}
