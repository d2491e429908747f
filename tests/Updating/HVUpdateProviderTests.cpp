/*
 * Runs update checks against an HTTP server on the loopback interface, so that requests and
 * answers take the real path. The fixture pins the running version to 2.5.0, stores the feed's
 * address in a static preference and turns the asynchronous callback into a return value. The
 * tests vary the feed's version, its outdated mark, its body or its HTTP status and then read the
 * result. The last ones look at overlapping checks and at when the user interface presenter is
 * called. As the preference outlives a single test, it is cleared after each.
 */
#include "Updating/HVUpdateFeed.h"
#include "Updating/HVUpdateProvider.h"

#include "LoopbackHttpServer.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
class HVUpdateProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // a server.
        ASSERT_TRUE(server.listen());
        provider.setCurrentVersion(QVersionNumber(2, 5, 0));
    }
    void TearDown() override { HVUpdateProvider::feedURLPreference.set(QString()); }

    // Puts the body on the server first and then points the preference at it. Calling it again
    // serves a new body under the same address, which the table tests do for each row.
    void serveFeed(const QByteArray& json)
    {
        server.serveBytes(QStringLiteral("/feed.json"), json, "application/json");
        HVUpdateProvider::feedURLPreference.set(server.url(QStringLiteral("/feed.json")).toString());
    }

    // Runs one check to its end; fails the test when it never answers.
    HVUpdateCheckResult check(bool userInitiated = false)
    {
        std::optional<HVUpdateCheckResult> answer;
        QEventLoop loop;
        provider.checkForUpdates(userInitiated, [&](const HVUpdateCheckResult& result) {
            answer = result;
            loop.quit();
        });
        // The loop is the timer's context object, so a timer still pending when check() returns is
        // dropped with the loop and cannot reach a destroyed object.
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        // The answer may arrive inside checkForUpdates() itself. Its quit() then comes before
        // exec() and has no effect, so entering the loop anyway would wait for the full ten
        // seconds.
        if (!answer)
            loop.exec();
        EXPECT_TRUE(answer.has_value());
        // After a timeout the failure is already recorded, and a default result lets the caller go
        // on without reading an empty optional.
        return answer.value_or(HVUpdateCheckResult {});
    }

    // Members are destroyed in reverse order, so the provider goes away while the server still
    // exists.
    LoopbackHttpServer server;
    HVUpdateProvider provider;
};
} // namespace

TEST_F(HVUpdateProviderTest, WithoutAFeedReportsNoUpdateSourceAndStaysOffline)
{
    const HVUpdateCheckResult result = check(true);
    EXPECT_EQ(result.status, HVUpdateCheckResult::Status::NoUpdateSource);
    EXPECT_TRUE(result.userInitiated);
    // The server is listening even though no feed is set, so the empty list shows that no request
    // reached it.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(provider.isCurrentlyDownloadingOrInstallingUpdate());
}

TEST_F(HVUpdateProviderTest, ComparesTheFeedWithTheRunningVersion)
{
    // The rows lie on both sides of the running 2.5.0. A feed at 2.5 or 2.5.0 brings nothing
    // newer, while 2.5.1 is already enough for an update.
    const struct {
        const char* feedVersion;
        HVUpdateCheckResult::Status expected;
    } cases[] = {
        { "2.6", HVUpdateCheckResult::Status::UpdateAvailable },
        { "2.5.1", HVUpdateCheckResult::Status::UpdateAvailable },
        { "10.0", HVUpdateCheckResult::Status::UpdateAvailable }, // numeric, not text order
        { "2.5.0", HVUpdateCheckResult::Status::NoUpdate },
        { "2.5", HVUpdateCheckResult::Status::NoUpdate },
        { "2.4.9", HVUpdateCheckResult::Status::NoUpdate },
    };
    for (const auto& entry : cases) {
        // The version is spliced between two raw strings: 2.6 gives a body that starts with
        // {"version": "2.6", "url".
        serveFeed(QByteArray(R"({"version": ")") + entry.feedVersion
            + R"(", "url": "https://example.com/trovik.tar.gz", "notes": "Fixes."})");
        const HVUpdateCheckResult result = check();
        EXPECT_EQ(result.status, entry.expected) << entry.feedVersion;
        // Version, link and notes are checked just for an available update; for the other rows the
        // test leaves them open.
        if (entry.expected == HVUpdateCheckResult::Status::UpdateAvailable) {
            EXPECT_EQ(result.availableVersion, QVersionNumber::fromString(QLatin1String(entry.feedVersion)));
            EXPECT_EQ(result.downloadURL, QUrl(QStringLiteral("https://example.com/trovik.tar.gz")));
            EXPECT_EQ(result.releaseNotes, QStringLiteral("Fixes."));
        }
    }
}

TEST_F(HVUpdateProviderTest, TheFeedMarksOlderBuildsOutdated)
{
    // The feed offers 3.0 in every row, so the status stays UpdateAvailable while the mark alone
    // changes the flag. With the mark 2.6 the running 2.5.0 lies below it and is outdated; with
    // 2.5 it does not.
    const struct {
        const char* mark; // none: the feed has no mark
        bool outdated;
    } cases[] = {
        { "2.6", true },
        { "2.5.1", true },
        { "2.5", false }, // the running build meets it
        { "1.0", false },
        { "two", false }, // a mark that does not parse marks nothing
        { nullptr, false },
    };
    for (const auto& entry : cases) {
        // The object is left open here so that the mark can be appended; the closing brace is
        // added when the feed is served.
        QByteArray feed = R"({"version": "3.0", "url": "https://example.com/trovik.tar.gz")";
        if (entry.mark)
            feed += QByteArray(R"(, "outdatedBelow": ")") + entry.mark + '"';
        serveFeed(feed + '}');
        const HVUpdateCheckResult result = check();
        EXPECT_EQ(result.status, HVUpdateCheckResult::Status::UpdateAvailable) << (entry.mark ? entry.mark : "no mark");
        EXPECT_EQ(result.isCurrentBuildOutdated, entry.outdated) << (entry.mark ? entry.mark : "no mark");
    }
    HVUpdateProvider::feedURLPreference.set(QString());
    EXPECT_FALSE(check().isCurrentBuildOutdated) << "no feed";
}

TEST_F(HVUpdateProviderTest, ABadFeedIsAFailureNotAnUpdate)
{
    // The offered version 9.0 is above 2.5.0, so a row that slipped through would show up as an
    // update. The 500 row has a well-formed body and must fail by its status. The oversized notes
    // alone fill maximumSize, so the JSON around them takes the body past the limit. The script
    // link needs the raw string delimiter j, because its text contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    const struct {
        const char* name;
        QByteArray body;
        int status;
    } cases[] = {
        { "server error", R"({"version": "9.0", "url": "https://example.com/"})", 500 },
        { "not JSON", "<html>maintenance</html>", 200 },
        { "version with text", R"({"version": "9.0-beta", "url": "https://example.com/"})", 200 },
        { "no version", R"({"url": "https://example.com/"})", 200 },
        { "script link", R"j({"version": "9.0", "url": "javascript:alert(1)"})j", 200 },
        { "file link", R"({"version": "9.0", "url": "file:///etc/passwd"})", 200 },
        { "oversized", R"({"version": "9.0", "url": "https://example.com/", "notes": ")"
              + QByteArray(HVUpdateFeed::maximumSize, 'x') + R"("})", 200 },
    };
    for (const auto& entry : cases) {
        // The route is built by hand because serveFeed() has no way to choose the status. The HTML
        // body is also sent as application/json, so it has to be turned down by its content.
        LoopbackHttpServer::Route route;
        route.body = entry.body;
        route.status = entry.status;
        route.contentType = "application/json";
        server.setRoute(QStringLiteral("/feed.json"), route);
        HVUpdateProvider::feedURLPreference.set(server.url(QStringLiteral("/feed.json")).toString());

        const HVUpdateCheckResult result = check();
        EXPECT_EQ(result.status, HVUpdateCheckResult::Status::Failed) << entry.name;
        EXPECT_FALSE(result.errorDescription.isEmpty()) << entry.name;
    }
}

TEST_F(HVUpdateProviderTest, AnUnreachableFeedFails)
{
    // Relies on nothing listening on port 1 of the loopback address.
    HVUpdateProvider::feedURLPreference.set(QStringLiteral("http://127.0.0.1:1/feed.json"));
    EXPECT_EQ(check().status, HVUpdateCheckResult::Status::Failed);
}

TEST_F(HVUpdateProviderTest, OverlappingChecksShareOneRequestAndTellEveryCaller)
{
    serveFeed(R"({"version": "3.0", "url": "https://example.com/"})");
    std::optional<HVUpdateCheckResult> first;
    // The event loop has not run yet after this call, so the check is still pending when the
    // second one starts.
    provider.checkForUpdates(false, [&](const HVUpdateCheckResult& result) { first = result; });
    EXPECT_TRUE(provider.isCheckingForUpdates());

    std::vector<HVUpdateCheckResult> presented;
    // Set after the first check began: the presenter has to be the one in place when the answer
    // arrives.
    provider.setUserInterfacePresenter([&](const HVUpdateCheckResult& result) { presented.push_back(result); });
    const HVUpdateCheckResult second = check(true);

    // The loop inside check() also delivers the first caller's answer, so both results are there
    // once it returns.
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->isUpdateAvailable());
    EXPECT_TRUE(second.isUpdateAvailable());
    EXPECT_EQ(server.requests(QStringLiteral("/feed.json")).size(), 1);
    // Joined by a user's request, the result is shown to the user once.
    ASSERT_EQ(presented.size(), 1u);
    // The first check was a background one; the user's request that joined it decides how the
    // shared result is marked.
    EXPECT_TRUE(presented.front().userInitiated);
}

TEST_F(HVUpdateProviderTest, BackgroundChecksAreNotShown)
{
    serveFeed(R"({"version": "3.0", "url": "https://example.com/"})");
    int presented = 0;
    provider.setUserInterfacePresenter([&](const HVUpdateCheckResult&) { ++presented; });
    // The caller still gets the result through its callback; just the presenter is left out.
    EXPECT_TRUE(check(false).isUpdateAvailable());
    EXPECT_EQ(presented, 0);
}
