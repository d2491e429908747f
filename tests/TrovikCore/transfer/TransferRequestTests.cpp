/*
 * Checks what a transfer sends and how it treats what comes back: which origins see the caller's
 * credentials, what is stored when the body arrives compressed, and how a proxy setting is written
 * for curl. The transfer tests run against loopback servers, then compare the partial file with
 * the expected bytes and the servers' request logs with the expected headers. Partial file and
 * logs outlive a single run, so each case clears them first. The origin and proxy tests are plain
 * tables over functions that need no server.
 */
#include "transfer/TransferTestSupport.h"

#include "TrovikCore/settings/ZRDownloadCenter.h"
#include "TrovikCore/transfer/ZRCurlStreams.h"
#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <zlib.h>

using namespace TransferTestSupport;
using Kind = ZRHTTPTransfer::Result::Kind;

namespace {

class TransferRequestTest : public TransferTest {
protected:
    // Reads the file the transfer wrote. A missing or unreadable file gives an empty array, which
    // differs from every non-empty body expected here.
    QByteArray contents() const
    {
        QFile file(path(QStringLiteral("download.part")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(TransferRequestTest, CallersCredentialsGoOnlyToTheOriginItAsked)
{
    LoopbackHttpServer other;
    ASSERT_TRUE(other.listen());
    const QByteArray body(64 * 1024, 'm');
    server.serveBytes(QStringLiteral("/file"), body);
    other.serveBytes(QStringLiteral("/file"), body);
    LoopbackHttpServer::Route redirect;
    redirect.redirectTo = QStringLiteral("/file");
    server.setRoute(QStringLiteral("/here"), redirect);
    // Same host, another port: another origin.
    redirect.redirectTo = QString::fromUtf8(other.url(QStringLiteral("/file")).toEncoded());
    server.setRoute(QStringLiteral("/away"), redirect);
    // The jar's cookie is for the host, whatever the port: it follows its own rule.
    network.cookieJar()->setCookiesFromUrl({ QNetworkCookie("jar", "own") }, server.url(QStringLiteral("/")));

    // The target is the server that finally delivers the file. Within the caller's origin its own
    // Cookie header is sent alone, without the jar's cookie. On /away the caller's Authorization
    // and Cookie are gone, and the jar's cookie goes instead because cookies do not distinguish
    // ports.
    const struct {
        const char* route;
        LoopbackHttpServer* target;
        QByteArray authorization;
        QByteArray cookie;
    } cases[] = {
        { "/file", &server, "Bearer secret", "session=caller" },
        { "/here", &server, "Bearer secret", "session=caller" },
        { "/away", &other, QByteArray(), "jar=own" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.route);
        // A file left by the previous case could be taken for a download to resume, and the target
        // might then never be asked for the whole body.
        QFile::remove(path(QStringLiteral("download.part")));
        server.clearRequests();
        other.clearRequests();
        ZRHTTPTransfer::Options loggedIn = options(QString::fromLatin1(testCase.route));
        loggedIn.headers = { { "Authorization", "Bearer secret" }, { "Cookie", "session=caller" }, { "X-Client", "trovik" } };
        ASSERT_EQ(run(loggedIn).kind, Kind::Success);
        EXPECT_EQ(contents(), body);
        const QList<LoopbackHttpServer::Request> asked = server.requests(QString::fromLatin1(testCase.route));
        ASSERT_FALSE(asked.isEmpty());
        // The first request goes to the address the caller gave, so it must carry the credentials
        // even when the answer is a redirect elsewhere.
        EXPECT_EQ(asked.first().header("authorization"), "Bearer secret");
        const QList<LoopbackHttpServer::Request> reached = testCase.target->requests(QStringLiteral("/file"));
        ASSERT_FALSE(reached.isEmpty());
        // Every request that reached the file is checked, since a credential leaked by just one of
        // them would be enough to break the rule.
        for (const LoopbackHttpServer::Request& request : reached) {
            EXPECT_EQ(request.header("authorization"), testCase.authorization);
            EXPECT_EQ(request.header("cookie"), testCase.cookie);
            EXPECT_EQ(request.header("x-client"), "trovik") << "other headers go everywhere";
        }
    }
}

// Compresses in a single call and returns an empty array on failure, which the caller has to check
// for.
QByteArray gzipped(const QByteArray& data)
{
    z_stream stream {};
    // 16 + window bits: a gzip wrapper, as servers send it.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives an upper limit for the whole output including the wrapper, so one deflate
    // call with Z_FINISH has room to reach Z_STREAM_END. The array is cut to the real length
    // afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    // zlib takes a non-const input pointer but does not write through it, so the shared data of
    // the array stays untouched.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

TEST_F(TransferRequestTest, ABodyTheServerCompressedAnywayIsStoredAsTheFileItself)
{
    // About 3 MB of text whose changing numbers keep it from being one repeated line; a misplaced
    // or missing piece therefore shows in the comparison. The largest product, 119999 * 7919, is
    // about 950 million and still fits an int.
    QByteArray original;
    for (int frame = 0; frame < 120000; ++frame)
        original += "frame " + QByteArray::number(frame) + " offset " + QByteArray::number(frame * 7919 % 104729) + '\n';
    const QByteArray compressed = gzipped(original);
    ASSERT_FALSE(compressed.isEmpty());
    ASSERT_LT(compressed.size(), original.size());

    // The offsets of the compressed body and of the stored file do not match, which each case
    // tries in its own way. Byte 5000 of a partial file is not byte 5000 of the gzip stream, and
    // after a cut at 20000 compressed bytes the file holds a different number of bytes. A drop
    // value of -1 means that the connection is not cut.
    const struct {
        const char* name;
        bool servesRangesOfTheCompressedBytes;
        qsizetype heldBefore; // bytes of the file a partial file already holds
        qint64 dropAfterBytes;
    } cases[] = {
        { "ranges ignored", false, 0, -1 },
        { "ranges of the compressed bytes", true, 0, -1 },
        { "resumed partial file", false, 5000, -1 },
        { "cut connection", false, 0, 20000 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.clearRequests();
        QFile::remove(path(QStringLiteral("download.part")));
        if (testCase.heldBefore > 0) {
            // Scoped to this block, so the bytes are flushed and the file is closed before the
            // transfer opens it.
            QFile held(path(QStringLiteral("download.part")));
            ASSERT_TRUE(held.open(QIODevice::WriteOnly));
            held.write(original.left(testCase.heldBefore));
        }
        LoopbackHttpServer::Route route;
        route.body = compressed;
        route.contentType = "video/mp4";
        route.headers = { { "Content-Encoding", "gzip" }, { "ETag", "\"gz1\"" } };
        route.acceptsRanges = testCase.servesRangesOfTheCompressedBytes;
        route.dropAfterBytes = testCase.dropAfterBytes;
        server.setRoute(QStringLiteral("/clip.mp4"), route);
        // Four connections are allowed, so a transfer that split the compressed body into ranges
        // would be caught by the request check below.
        const ZRHTTPTransfer::Result result = run(options(QStringLiteral("/clip.mp4"), 4));
        ASSERT_EQ(result.kind, Kind::Success) << result.message.toStdString();
        // The size is compared first because the check of the contents reports only true or false,
        // which spares the log megabytes of text on failure.
        EXPECT_EQ(contents().size(), original.size());
        EXPECT_TRUE(contents() == original) << "the file holds the compressed bytes, or a mix";
        // Once the server has encoded the body, it is asked for whole: a range of it is no range of the file.
        const QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/clip.mp4"));
        ASSERT_FALSE(requests.isEmpty());
        // The first request is left out: it may carry a range, since the encoding becomes known
        // only with its answer.
        for (qsizetype i = 1; i < requests.size(); ++i)
            EXPECT_TRUE(requests[i].header("range").isEmpty()) << requests[i].header("range").constData();
        for (const LoopbackHttpServer::Request& request : requests)
            EXPECT_EQ(request.header("accept-encoding"), "identity");
    }

    // An encoding nobody can undo is a failure, never the file.
    QFile::remove(path(QStringLiteral("download.part")));
    // The bytes are the same valid gzip data as before, so it is the header that decides and not a
    // look at the contents.
    LoopbackHttpServer::Route unknown;
    unknown.body = compressed;
    unknown.headers = { { "Content-Encoding", "x-private" } };
    server.setRoute(QStringLiteral("/odd.mp4"), unknown);
    const ZRHTTPTransfer::Result refused = run(options(QStringLiteral("/odd.mp4")));
    EXPECT_EQ(refused.kind, Kind::ConnectionFailure);
    EXPECT_TRUE(refused.message.contains(QLatin1String("encoding"), Qt::CaseInsensitive)) << refused.message.toStdString();
}

TEST(TransferOrigin, SchemeHostAndPortMakeTheOrigin)
{
    // Path and query do not count, host names ignore case, and a missing port equals the scheme's
    // default: 80 for http, 443 for https. A subdomain or another port on the same address is a
    // different origin.
    const struct {
        const char* first;
        const char* second;
        bool same;
    } cases[] = {
        { "http://example.com/a", "http://example.com/b?c", true },
        { "http://example.com/", "http://EXAMPLE.com:80/", true },
        { "https://example.com/", "https://example.com:443/x", true },
        { "http://example.com/", "https://example.com/", false },
        { "http://example.com/", "http://example.com:8080/", false },
        { "http://example.com/", "http://cdn.example.com/", false },
        { "http://127.0.0.1:1000/", "http://127.0.0.1:1001/", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.first) + " " + testCase.second);
        EXPECT_EQ(ZRHTTPTransferHeaders::sameOrigin(QUrl(QString::fromLatin1(testCase.first)), QUrl(QString::fromLatin1(testCase.second))),
            testCase.same);
    }
}

TEST(CurlProxyUrl, ProxySettingsBecomeTheAddressCurlReads)
{
    using Configuration = ZRDownloadCenter::ProxyConfiguration;
    // The scheme follows the proxy type. With socks5h curl leaves the lookup of host names to the
    // proxy, where socks5 would resolve them locally. Host names come out in lower case.
    const struct {
        Configuration::Type type;
        const char* host;
        int port;
        const char* expected;
    } cases[] = {
        { Configuration::Type::HTTP, "127.0.0.1", 8080, "http://127.0.0.1:8080" },
        { Configuration::Type::HTTP, "proxy.example.com", 3128, "http://proxy.example.com:3128" },
        // An IPv6 address is bracketed, written bare or in brackets.
        { Configuration::Type::HTTP, "::1", 8080, "http://[::1]:8080" },
        { Configuration::Type::HTTP, "[2001:db8::2]", 3128, "http://[2001:db8::2]:3128" },
        { Configuration::Type::SOCKS5, "fe80::1", 1080, "socks5h://[fe80::1]:1080" },
        { Configuration::Type::SOCKS5, "Proxy.Example.com", 1080, "socks5h://proxy.example.com:1080" },
        // curl takes names in ASCII.
        { Configuration::Type::HTTP, "b\u00fccher.example", 8080, "http://xn--bcher-kva.example:8080" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.host);
        Configuration configuration;
        configuration.type = testCase.type;
        configuration.host = QString::fromUtf8(testCase.host);
        configuration.port = testCase.port;
        // Set in every case so that the exact comparison below fails if a name or password slips
        // into the address.
        configuration.username = QStringLiteral("me");
        configuration.password = QStringLiteral("secret");
        // The credentials go to curl apart, never inside the address.
        EXPECT_EQ(ZRCurlStreams::proxyUrl(configuration.networkProxy()), QByteArray(testCase.expected));
    }
    // An empty address stands for no proxy that curl could be given: either none is wanted, or the
    // type, as with the FTP caching proxy, has no form here.
    EXPECT_EQ(ZRCurlStreams::proxyUrl(QNetworkProxy(QNetworkProxy::NoProxy)), QByteArray());
    EXPECT_EQ(ZRCurlStreams::proxyUrl(QNetworkProxy(QNetworkProxy::FtpCachingProxy, QStringLiteral("127.0.0.1"), 21)), QByteArray());
    // A host that is no host still names a proxy, which then fails: never a silent direct connection.
    EXPECT_TRUE(ZRCurlStreams::proxyUrl(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("bad host/"), 8080)).startsWith("http://"));
}

} // namespace
