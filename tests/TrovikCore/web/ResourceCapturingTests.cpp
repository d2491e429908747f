/*
 * Runs the capturing controller on a real page from a loopback server and checks the ways a
 * capture can end. The controller loads the page, emits requested for the URLs it asks for and
 * puts them to the evaluator function passed to its constructor. A capture ends when the page goes
 * quiet, when the evaluator accepts a URL or when cancel() is called. The tests expect one
 * finished signal for each capture, carrying the accepted URL or an empty optional.
 */
#include "TrovikCore/web/ZRResourceCapturingController.h"

#include "LoopbackHttpServer.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class ResourceCapturing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        LoopbackHttpServer::Route page;
        // Loading this page leads to two more requests, one from the video element and one from
        // the script, so three URLs are expected in all.
        page.body = "<html><body><video src='/media/clip.mp4' muted></video>"
                    "<script>fetch('/api/data.json');</script></body></html>";
        page.contentType = "text/html";
        server.setRoute(QStringLiteral("/watch/1"), page);
        server.serveBytes(QStringLiteral("/api/data.json"), "{}", "application/json");
        server.serveBytes(QStringLiteral("/media/clip.mp4"), QByteArray(1024, 'v'), "video/mp4");
    }

    // Half a second without requests is enough here. The 20 s maximum stays below the 30 s the
    // tests wait, so the capture's own limit comes first.
    ZRResourceCapturingController::Limits quick()
    {
        ZRResourceCapturingController::Limits limits;
        limits.quietMs = 500;
        limits.maximumMs = 20000;
        return limits;
    }

    LoopbackHttpServer server;
};
} // namespace

TEST_F(ResourceCapturing, ReportsThePagesRequestsAndEndsOnceItIsQuiet)
{
    // This evaluator turns down each URL, so only quiet or the time limit can end the capture.
    ZRResourceCapturingController capture(server.url(QStringLiteral("/watch/1")), [](const QUrl&) { return false; });
    capture.setLimits(quick());
    QList<QUrl> requests;
    QObject::connect(&capture, &ZRResourceCapturingController::requested, [&](const QUrl& url) { requests.append(url); });
    QSignalSpy finished(&capture, &ZRResourceCapturingController::finished);
    capture.loadAndEvaluateCode();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(finished.size(), 1);
    // Nothing was accepted, so the signal carries an empty optional.
    EXPECT_FALSE(finished.first().first().value<std::optional<QUrl>>());
    EXPECT_TRUE(requests.contains(server.url(QStringLiteral("/watch/1"))));
    EXPECT_TRUE(requests.contains(server.url(QStringLiteral("/api/data.json"))));
    EXPECT_TRUE(requests.contains(server.url(QStringLiteral("/media/clip.mp4"))));
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(ResourceCapturing, TheEvaluatorsChoiceEndsItWithThatRequest)
{
    ZRResourceCapturingController capture(server.url(QStringLiteral("/watch/1")),
        [](const QUrl& url) { return url.path().endsWith(QLatin1String(".mp4")); });
    capture.setLimits(quick());
    std::optional<QUrl> taken;
    int ends = 0;
    QObject::connect(&capture, &ZRResourceCapturingController::finished, [&](const std::optional<QUrl>& resource) {
        taken = resource;
        ++ends;
    });
    capture.loadAndEvaluateCode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 30000));
    EXPECT_EQ(taken, server.url(QStringLiteral("/media/clip.mp4")));
    capture.cancel(); // after the end: nothing more
    // Gives a second finished signal time to arrive before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(ends, 1);
}

TEST_F(ResourceCapturing, CancelEndsARunningCaptureAtOnce)
{
    LoopbackHttpServer::Route slow;
    slow.body = "<html><body>late</body></html>";
    slow.contentType = "text/html";
    // The answer is held back far longer than the 300 ms below, so the page is still loading when
    // cancel() is called.
    slow.delayMs = 20000;
    server.setRoute(QStringLiteral("/slow"), slow);
    ZRResourceCapturingController capture(server.url(QStringLiteral("/slow")), [](const QUrl&) { return false; });
    QSignalSpy finished(&capture, &ZRResourceCapturingController::finished);
    capture.loadAndEvaluateCode();
    QTest::qWait(300);
    capture.cancel();
    // The event loop does not run between cancel() and this check, so finished has to be emitted
    // from within cancel() itself.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(capture.isRunning());
}
