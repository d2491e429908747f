/*
 * Runs the JSON and HTML search engines against a local HTTP server and checks the results they
 * build. Each search goes through searchOnWorker, which asks the engine for its URL, searches on a
 * pool thread and returns results that the test then deletes. The fixture starts the server before
 * each test and resets the request timeout afterwards, since that setting is shared by all
 * engines.
 */
#include "LoopbackHttpServer.h"

#include "TrovikCore/search/ZRHTMLSearchEngine.h"
#include "TrovikCore/search/ZRJSONSearchEngine.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {
// Searches on a worker thread, as the link search does, and waits for the answer.
ZRSearchEngine::Results searchOnWorker(const ZRSearchEngine& engine, const QString& text, const std::atomic_bool& cancelled = false)
{
    const QUrl url = engine.searchURL(text);
    QThread* gui = QThread::currentThread();
    // The engine and the flag are captured by reference, which holds because this function does
    // not return before the search has finished. The calling thread is passed along as the one the
    // results must end up belonging to.
    QFuture<ZRSearchEngine::Results> future = QtConcurrent::run([&engine, url, &cancelled, gui] { return engine.search(url, cancelled, gui); });
    // Events are handled while waiting, as blocking on the future would stall whatever depends on
    // this thread's event loop.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.result();
}

QStringList titles(const ZRSearchEngine::Results& results)
{
    QStringList list;
    for (const ZRSearchResult* result : results)
        list.append(result->title());
    return list;
}

class SearchEngine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // The timeout test leaves 30 seconds behind, so the value is put back even when a test fails.
    void TearDown() override { ZRSearchEngine::setRequestTimeoutMilliseconds(10'000); }

    LoopbackHttpServer server;
};
} // namespace

TEST_F(SearchEngine, AJSONAnswerBecomesResultsWithWebLinksOnly)
{
    // Two separate conditions switch an engine off, a missing address and the user's setting, and
    // each has its own reason text.
    ZRJSONSearchEngine engine(QStringLiteral("testJSON"), QStringLiteral("Test Index"));
    EXPECT_FALSE(engine.isEnabled());
    EXPECT_EQ(engine.disabledReason(), QStringLiteral("Test Index has no search address set."));
    engine.setEndpoint(server.url(QStringLiteral("/search")).toString());
    EXPECT_TRUE(engine.isEnabled());
    engine.setEnabledByUser(false);
    EXPECT_FALSE(engine.isEnabled());
    EXPECT_EQ(engine.disabledReason(), QStringLiteral("Test Index is switched off in the settings."));
    engine.setEnabledByUser(true);

    // The row without a title is dropped, so the indices below shift: results[1] is "Script" and
    // results[2] is "Third".
    server.serveBytes(QStringLiteral("/search"), R"json({"results": [
        {"title": "First clip", "url": "/watch/1", "thumbnail": "https://img.example.com/1.jpg", "duration": 125, "detail": "Channel"},
        {"title": "", "url": "https://example.com/untitled"},
        {"title": "Script", "url": "javascript:alert(1)"},
        {"title": "Third", "url": "https://example.com/3", "duration": -4}
    ]})json", "application/json");
    const ZRSearchEngine::Results results = searchOnWorker(engine, QStringLiteral("cats & dogs=1"));
    ASSERT_EQ(titles(results), (QStringList { "First clip", "Script", "Third" }));
    EXPECT_EQ(results[0]->url(), server.url(QStringLiteral("/watch/1"))) << "read against the answer's address";
    EXPECT_EQ(results[0]->previewImageURL(), QUrl(QStringLiteral("https://img.example.com/1.jpg")));
    EXPECT_EQ(results[0]->duration(), 125);
    EXPECT_EQ(results[0]->detail(), QStringLiteral("Channel"));
    EXPECT_EQ(results[0]->searchEngineName(), QStringLiteral("Test Index"));
    // A link that is not a web link costs the result its URL, not its place in the list.
    EXPECT_EQ(results[1]->url(), std::nullopt) << "only web links come out";
    // The served duration of -4 is read as 0.
    EXPECT_EQ(results[2]->duration(), 0);
    EXPECT_EQ(results[0]->thread(), QThread::currentThread());
    // The "&" and "=" typed by the user must arrive escaped, or they would split the query into
    // further parameters.
    EXPECT_EQ(server.requests(QStringLiteral("/search")).constLast().target, "/search?q=cats%20%26%20dogs%3D1");
    qDeleteAll(results);
}

TEST_F(SearchEngine, AnHTMLAnswerGivesItsMarkedLinks)
{
    ZRHTMLSearchEngine engine(QStringLiteral("testHTML"), QStringLiteral("Test Pages"));
    engine.setEndpoint(server.url(QStringLiteral("/find")).toString());
    // "About" lacks the result class and is skipped. The class may be one of several, and
    // attributes may use either quote. The title attribute wins over the link's text (" x" is not
    // used); without one, the text is gathered across nested tags, giving "Second one".
    server.serveBytes(QStringLiteral("/find"), R"(<html><body>
        <a href="/about">About</a>
        <a class="result big" href="https://video.example.com/v?id=1&amp;t=2" title="Tom &amp; Jerry"><img src="/p/1.png"> x</a>
        <a class='result' href='/v/2'><b>Second</b> one</a>
        </body></html>)", "text/html");
    const ZRSearchEngine::Results results = searchOnWorker(engine, QStringLiteral("tom"));
    ASSERT_EQ(titles(results), (QStringList { "Tom & Jerry", "Second one" }));
    EXPECT_EQ(results[0]->url(), QUrl(QStringLiteral("https://video.example.com/v?id=1&t=2")));
    EXPECT_EQ(results[0]->previewImageURL(), server.url(QStringLiteral("/p/1.png")));
    EXPECT_EQ(results[1]->url(), server.url(QStringLiteral("/v/2")));
    qDeleteAll(results);
}

TEST_F(SearchEngine, AnEngineThatNeverAnswersFindsNothingInTime)
{
    ZRJSONSearchEngine engine(QStringLiteral("testHung"), QStringLiteral("Hung"));
    engine.setEndpoint(server.url(QStringLiteral("/hung")).toString());
    LoopbackHttpServer::Route hung;
    // The late answer holds a titled row, so an empty list shows that the engine stopped waiting
    // rather than that it found nothing to read.
    hung.body = R"({"results": [{"title": "late"}]})";
    hung.delayMs = 30'000;
    server.setRoute(QStringLiteral("/hung"), hung);
    ZRSearchEngine::setRequestTimeoutMilliseconds(300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(searchOnWorker(engine, QStringLiteral("x")).isEmpty());
    EXPECT_LT(timer.elapsed(), 5'000);

    // A cancelled search stops at once too.
    ZRSearchEngine::setRequestTimeoutMilliseconds(30'000);
    // The flag is set before the search starts. With the timeout and the server's delay both at 30
    // seconds, only the flag can end the search within the 5 seconds allowed.
    const std::atomic_bool cancelled = true;
    timer.restart();
    EXPECT_TRUE(searchOnWorker(engine, QStringLiteral("y"), cancelled).isEmpty());
    EXPECT_LT(timer.elapsed(), 5'000);
}
