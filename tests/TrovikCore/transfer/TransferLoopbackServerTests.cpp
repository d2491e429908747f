/*
 * Drives the loopback HTTP server with a plain QNetworkAccessManager and checks the answers it
 * gives. A test registers a Route under a path, then fetch() sends one request, waits in a local
 * event loop until the reply finishes and hands the answer back as plain values. Where it matters
 * what the client sent, the server's own request log is read afterwards. The fixture starts the
 * server before a test body runs, while the last test starts its own server on a separate thread.
 */
#include "LoopbackHttpServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace {

// Values copied out of a reply, so that a test can still read them once the reply is due for
// deletion. The status is 0 when no HTTP answer arrived, and the two header values are empty when
// the server did not send them.
struct Fetched {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentRange;
    QByteArray acceptRanges;
    QUrl url;
};

Fetched fetch(QNetworkAccessManager& network, const QUrl& url, const QByteArray& method = "GET",
              const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = network.sendCustomRequest(request, method);
    QEventLoop loop;
    // A reply signals its end from the event loop, so connecting after the request was sent still
    // comes in time as long as the loop has not run.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched fetched;
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.body = reply->readAll();
    fetched.error = reply->error();
    fetched.contentRange = reply->rawHeader("Content-Range");
    fetched.acceptRanges = reply->rawHeader("Accept-Ranges");
    fetched.url = reply->url();
    reply->deleteLater();
    return fetched;
}

class TransferLoopbackServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.serveBytes(QStringLiteral("/ten"), "0123456789", "text/plain");
    }
    // Declared before the network manager and therefore destroyed after it: the client is gone
    // before the server it talks to.
    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(TransferLoopbackServerTest, AnswersSingleRangesLikeAnHttpServer)
{
    struct Case {
        QByteArray range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    };
    // The last position of ten bytes is 9, so 5-100 is cut to 5-9 and a suffix of 30 yields all
    // ten. A start at 10 and a suffix of 0 select nothing: the answer is 416 and names just the
    // size. The reversed range 4-2 is invalid and therefore ignored, and a list of two ranges also
    // gets the whole body with 200.
    const Case cases[] = {
        {"", 200, "0123456789", ""},
        {"bytes=2-4", 206, "234", "bytes 2-4/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=-30", 206, "0123456789", "bytes 0-9/10"},
        {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=-0", 416, "", "bytes */10"},
        {"bytes=4-2", 200, "0123456789", ""},
        {"bytes=0-1,4-5", 200, "0123456789", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        QList<QPair<QByteArray, QByteArray>> headers;
        // The first case sends no Range header at all, which differs from sending an empty one.
        if (!c.range.isEmpty())
            headers.append({"Range", c.range});
        const Fetched fetched = fetch(network, server.url(QStringLiteral("/ten")), "GET", headers);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.body, c.body);
        EXPECT_EQ(fetched.contentRange, c.contentRange);
    }
}

TEST_F(TransferLoopbackServerTest, RangeIsIgnoredWithoutSupportOrWithAStaleValidator)
{
    LoopbackHttpServer::Route plain;
    plain.body = "abcdef";
    plain.acceptsRanges = false;
    server.setRoute(QStringLiteral("/plain"), plain);
    const Fetched ignored = fetch(network, server.url(QStringLiteral("/plain")), "GET", {{"Range", "bytes=2-"}});
    EXPECT_EQ(ignored.status, 200);
    EXPECT_EQ(ignored.body, "abcdef");
    EXPECT_TRUE(ignored.acceptRanges.isEmpty());

    // If-Range ties the range to a version of the body. While the tag is still "v2", bytes=2- of
    // the six bytes gives "cdef". A client holding "v1" has the start of different content, so it
    // must get all six bytes with 200.
    LoopbackHttpServer::Route tagged;
    tagged.body = "abcdef";
    tagged.headers = {{"ETag", "\"v2\""}};
    server.setRoute(QStringLiteral("/tagged"), tagged);
    const Fetched current = fetch(network, server.url(QStringLiteral("/tagged")), "GET",
                                  {{"Range", "bytes=2-"}, {"If-Range", "\"v2\""}});
    EXPECT_EQ(current.status, 206);
    EXPECT_EQ(current.body, "cdef");
    const Fetched stale = fetch(network, server.url(QStringLiteral("/tagged")), "GET",
                                {{"Range", "bytes=2-"}, {"If-Range", "\"v1\""}});
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(stale.body, "abcdef");
}

TEST_F(TransferLoopbackServerTest, RedirectsRefusedHeadAndStatusRoutes)
{
    LoopbackHttpServer::Route redirect;
    redirect.redirectTo = QStringLiteral("/ten");
    redirect.redirectStatus = 301;
    server.setRoute(QStringLiteral("/old"), redirect);
    // fetch() sets no redirect policy, so this relies on the manager following the 301 by itself.
    // The reply's URL is then the address that answered, not the one asked for.
    const Fetched followed = fetch(network, server.url(QStringLiteral("/old")));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "0123456789");
    EXPECT_EQ(followed.url, server.url(QStringLiteral("/ten")));

    LoopbackHttpServer::Route noHead;
    noHead.body = "x";
    noHead.refuseHead = true;
    server.setRoute(QStringLiteral("/nohead"), noHead);
    EXPECT_EQ(fetch(network, server.url(QStringLiteral("/nohead")), "HEAD").status, 405);
    EXPECT_EQ(fetch(network, server.url(QStringLiteral("/nohead"))).status, 200);

    LoopbackHttpServer::Route failing;
    failing.status = 503;
    server.setRoute(QStringLiteral("/busy"), failing);
    EXPECT_EQ(fetch(network, server.url(QStringLiteral("/busy"))).status, 503);
    EXPECT_EQ(fetch(network, server.url(QStringLiteral("/missing"))).status, 404);
}

TEST_F(TransferLoopbackServerTest, DropsOnceThenServesAndRecordsRequests)
{
    LoopbackHttpServer::Route route;
    route.body = QByteArray(100000, 'z');
    route.dropAfterBytes = 1000;
    server.setRoute(QStringLiteral("/drop"), route);
    const Fetched dropped = fetch(network, server.url(QStringLiteral("/drop")), "GET", {{"X-Probe", "1"}});
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    // The client may see the connection close before it has read everything sent, so 1000 is an
    // upper bound and not an exact size.
    EXPECT_LE(dropped.body.size(), 1000);
    const Fetched whole = fetch(network, server.url(QStringLiteral("/drop")));
    EXPECT_EQ(whole.error, QNetworkReply::NoError);
    EXPECT_EQ(whole.body.size(), 100000);

    const QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/drop"));
    // Exactly two requests also shows that the client did not quietly resend the dropped one.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).method, "GET");
    EXPECT_EQ(requests.at(0).header("x-probe"), "1");
}

TEST(TransferLoopbackServerThreadTest, ServesFromItsOwnThread)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listenOnOwnThread());
    server.serveBytes(QStringLiteral("/a"), QByteArray(3 << 20, 'a'));
    QNetworkAccessManager network;
    // Skipping the first byte of 3 << 20 = 3145728 leaves 3145727, enough to show that a large
    // range arrives whole from the other thread.
    const Fetched fetched = fetch(network, server.url(QStringLiteral("/a")), "GET", {{"Range", "bytes=1-"}});
    EXPECT_EQ(fetched.status, 206);
    EXPECT_EQ(fetched.body.size(), (3 << 20) - 1);
}

} // namespace
