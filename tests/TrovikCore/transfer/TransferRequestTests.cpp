#include "transfer/TransferTestSupport.h"

#include "TrovikCore/settings/ZRDownloadCenter.h"
#include "TrovikCore/transfer/ZRCurlStreams.h"
#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>

using namespace TransferTestSupport;
using Kind = ZRHTTPTransfer::Result::Kind;

namespace {

class TransferRequestTest : public TransferTest {
protected:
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
        QFile::remove(path(QStringLiteral("download.part")));
        server.clearRequests();
        other.clearRequests();
        ZRHTTPTransfer::Options loggedIn = options(QString::fromLatin1(testCase.route));
        loggedIn.headers = { { "Authorization", "Bearer secret" }, { "Cookie", "session=caller" }, { "X-Client", "trovik" } };
        ASSERT_EQ(run(loggedIn).kind, Kind::Success);
        EXPECT_EQ(contents(), body);
        const QList<LoopbackHttpServer::Request> asked = server.requests(QString::fromLatin1(testCase.route));
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.first().header("authorization"), "Bearer secret");
        const QList<LoopbackHttpServer::Request> reached = testCase.target->requests(QStringLiteral("/file"));
        ASSERT_FALSE(reached.isEmpty());
        for (const LoopbackHttpServer::Request& request : reached) {
            EXPECT_EQ(request.header("authorization"), testCase.authorization);
            EXPECT_EQ(request.header("cookie"), testCase.cookie);
            EXPECT_EQ(request.header("x-client"), "trovik") << "other headers go everywhere";
        }
    }
}

TEST(TransferOrigin, SchemeHostAndPortMakeTheOrigin)
{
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
        configuration.username = QStringLiteral("me");
        configuration.password = QStringLiteral("secret");
        // The credentials go to curl apart, never inside the address.
        EXPECT_EQ(ZRCurlStreams::proxyUrl(configuration.networkProxy()), QByteArray(testCase.expected));
    }
    EXPECT_EQ(ZRCurlStreams::proxyUrl(QNetworkProxy(QNetworkProxy::NoProxy)), QByteArray());
    EXPECT_EQ(ZRCurlStreams::proxyUrl(QNetworkProxy(QNetworkProxy::FtpCachingProxy, QStringLiteral("127.0.0.1"), 21)), QByteArray());
    // A host that is no host still names a proxy, which then fails: never a silent direct connection.
    EXPECT_TRUE(ZRCurlStreams::proxyUrl(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("bad host/"), 8080)).startsWith("http://"));
}

} // namespace
