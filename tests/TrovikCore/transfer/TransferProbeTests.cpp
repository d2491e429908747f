/*
 * Checks how a resource is described before it is downloaded, and how the headers behind that
 * description are parsed. A probe sends HEAD, turns to a GET for the first byte when HEAD is
 * refused, and reports once through a callback tied to a context object. The fixture's probe()
 * turns that callback into a return value by running the event loop until the answer is there.
 * Tests that need a timeout, another address or a context that dies early call ZRHTTPProbe
 * directly. The last two tests need no server and feed header values straight to the parsers.
 */
#include "transfer/TransferTestSupport.h"

#include "TrovikCore/transfer/ZRHTTPProbe.h"
#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"

using namespace TransferTestSupport;

namespace {

class TransferProbeTest : public TransferTest {
protected:
    // Being no void function, this cannot use ASSERT_TRUE, so a probe that never answers fails the
    // expectation and returns a default result. The context is declared after the answer and
    // destroyed before it, so a late completion is dropped instead of writing to a dead local.
    ZRHTTPProbeResult probe(const QString& route)
    {
        std::optional<ZRHTTPProbeResult> answer;
        QObject context;
        ZRHTTPProbe::probe(&network, server.url(route), "https://example.invalid/page", &context,
                           [&](const ZRHTTPProbeResult& result) { answer = result; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        return answer.value_or(ZRHTTPProbeResult{});
    }
};

TEST_F(TransferProbeTest, DescribesTheResourceWithHeadOrARangedGet)
{
    LoopbackHttpServer::Route video;
    video.body = QByteArray(5000, 'v');
    video.contentType = "Video/MP4; codecs=\"avc1\"";
    video.headers = {{"Content-Disposition", "attachment; filename=\"clip one.mp4\""}};
    server.setRoute(QStringLiteral("/video"), video);
    // Each variant starts as a copy of the video route and changes one property, so the expected
    // type, length and file name stay the same in all cases.
    LoopbackHttpServer::Route noHead = video;
    noHead.refuseHead = true;
    server.setRoute(QStringLiteral("/nohead"), noHead);
    LoopbackHttpServer::Route noRanges = video;
    noRanges.acceptsRanges = false;
    server.setRoute(QStringLiteral("/noranges"), noRanges);
    LoopbackHttpServer::Route redirect;
    redirect.redirectTo = QStringLiteral("/nohead");
    server.setRoute(QStringLiteral("/moved"), redirect);

    struct Case {
        QString route;
        QString finalRoute;
        bool acceptsRanges;
    };
    // The last case combines two detours: /moved redirects to /nohead, which refuses HEAD, and the
    // final URL must still be the redirect's target.
    const Case cases[] = {
        {QStringLiteral("/video"), QStringLiteral("/video"), true},
        {QStringLiteral("/nohead"), QStringLiteral("/nohead"), true},
        {QStringLiteral("/noranges"), QStringLiteral("/noranges"), false},
        {QStringLiteral("/moved"), QStringLiteral("/nohead"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        const ZRHTTPProbeResult result = probe(c.route);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.finalUrl, server.url(c.finalRoute));
        // The type is compared without its parameters and in lower case, although the server sends
        // "Video/MP4; codecs=...".
        EXPECT_EQ(result.contentType, QStringLiteral("video/mp4"));
        // A one-byte answer carries just one byte of body, so for /nohead the 5000 has to come
        // from the total in "bytes 0-0/5000".
        EXPECT_EQ(result.contentLength, 5000);
        EXPECT_EQ(result.acceptsRanges, c.acceptsRanges);
        EXPECT_EQ(result.suggestedFileName, QStringLiteral("clip one.mp4"));
    }
}

TEST_F(TransferProbeTest, FallsBackToAOneByteGetWhenHeadIsRefused)
{
    LoopbackHttpServer::Route noHead;
    noHead.body = QByteArray(1 << 20, 'n');
    noHead.refuseHead = true;
    server.setRoute(QStringLiteral("/nohead"), noHead);
    ASSERT_TRUE(probe(QStringLiteral("/nohead")).ok);
    const QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/nohead"));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).method, "HEAD");
    EXPECT_EQ(requests.at(1).method, "GET");
    // Asking for bytes=0-0 learns the size and the range support of a 1 MiB file without fetching
    // it. The referrer has to be repeated on this second request.
    EXPECT_EQ(requests.at(1).header("range"), "bytes=0-0");
    EXPECT_EQ(requests.at(1).header("referer"), "https://example.invalid/page");
}

TEST_F(TransferProbeTest, ReportsHttpErrorsAndUnreachableServers)
{
    const ZRHTTPProbeResult missing = probe(QStringLiteral("/missing"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_FALSE(missing.errorMessage.isEmpty());

    std::optional<ZRHTTPProbeResult> answer;
    ZRHTTPProbe::probe(&network, unreachableUrl(), {}, &network, [&](const ZRHTTPProbeResult& result) { answer = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_FALSE(answer->ok);
    // No HTTP answer arrived at all, which status 0 tells apart from a server that answered with
    // an error such as 404.
    EXPECT_EQ(answer->httpStatus, 0);
}

TEST_F(TransferProbeTest, ASilentServerFailsTheProbeAfterItsTimeout)
{
    LoopbackHttpServer::Route silent;
    silent.body = "x";
    // The server's delay of 20 s is far beyond both the probe's timeout of 300 ms and the 5 s wait
    // below, so an answer within that wait can come only from the timeout.
    silent.delayMs = 20000;
    server.setRoute(QStringLiteral("/silent"), silent);
    std::optional<ZRHTTPProbeResult> answer;
    ZRHTTPProbe::probe(&network, server.url(QStringLiteral("/silent")), {}, &network,
                       [&](const ZRHTTPProbeResult& result) { answer = result; }, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_FALSE(answer->ok);
    EXPECT_FALSE(answer->errorMessage.isEmpty());
    // A timeout is no refused HEAD: waiting again for a ranged GET would only double it.
    EXPECT_EQ(server.requests(QStringLiteral("/silent")).size(), 1);
}

TEST_F(TransferProbeTest, AContextThatGoesAwayCancelsTheCompletion)
{
    LoopbackHttpServer::Route slow;
    slow.body = "x";
    slow.delayMs = 200;
    server.setRoute(QStringLiteral("/slow"), slow);
    bool called = false;
    auto context = std::make_unique<QObject>();
    ZRHTTPProbe::probe(&network, server.url(QStringLiteral("/slow")), {}, context.get(),
                       [&](const ZRHTTPProbeResult&) { called = true; });
    // The context dies before the event loop runs again, so the answer cannot have been delivered
    // yet. The wait of 400 ms outlasts the server's delay of 200 ms, giving a wrongly kept
    // callback time to fire.
    context.reset();
    QTest::qWait(400);
    EXPECT_FALSE(called);
}

TEST(TransferHeadersTest, ContentDispositionFileNames)
{
    // A semicolon inside quotes does not end the name, and a backslash keeps the quote after it.
    // The extended form filename* wins over filename and is decoded by its own charset: %C3%A9 in
    // UTF-8 and %E9 in ISO-8859-1 both give é. Without a name the result is empty.
    const std::pair<QByteArray, QString> cases[] = {
        {"attachment; filename=\"a b.mp4\"", QStringLiteral("a b.mp4")},
        {"attachment; filename=plain.webm", QStringLiteral("plain.webm")},
        {"inline; filename=\"semi;colon.mp3\"; size=3", QStringLiteral("semi;colon.mp3")},
        {"attachment; filename=\"fallback.mp4\"; filename*=UTF-8''%C3%A9t%C3%A9.mp4", QStringLiteral("été.mp4")},
        {"attachment; filename*=iso-8859-1''caf%E9.txt", QStringLiteral("café.txt")},
        {"attachment; filename=\"quote\\\"d.mp4\"", QStringLiteral("quote\"d.mp4")},
        {"attachment", QString()},
        {"", QString()},
    };
    for (const auto& [header, name] : cases) {
        SCOPED_TRACE(header.toStdString());
        EXPECT_EQ(ZRHTTPTransferHeaders::fileNameFromContentDisposition(header), name);
    }
}

TEST(TransferHeadersTest, ContentRanges)
{
    using ZRHTTPTransferHeaders::parseContentRange;
    EXPECT_EQ(parseContentRange("bytes 0-0/5000")->total, 5000);
    // A total of -1 stands for a size the server does not know, so it must not be used as a
    // length.
    EXPECT_EQ(parseContentRange("bytes 10-19/*")->total, -1);
    // This form comes with a 416 answer: it has a size but no range.
    EXPECT_EQ(parseContentRange("bytes */77")->total, 77);
    EXPECT_EQ(parseContentRange("bytes 7-9/10")->first, 7);
    // Positions are inclusive, so the last one must be below the total: 0-10 of 10 would be eleven
    // bytes. The others are reversed, in another unit, without any information, not numeric, or
    // empty.
    for (const QByteArray& invalid : {QByteArray("bytes 9-7/10"), QByteArray("bytes 0-10/10"), QByteArray("items 0-1/2"),
                                      QByteArray("bytes */*"), QByteArray("bytes x-1/2"), QByteArray()}) {
        SCOPED_TRACE(invalid.toStdString());
        EXPECT_FALSE(parseContentRange(invalid).has_value());
    }
}

} // namespace
