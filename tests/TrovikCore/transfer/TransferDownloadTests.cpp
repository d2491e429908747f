/*
 * Runs whole HTTP transfers against a loopback server and compares the file they leave with the
 * source by hash. The fixture writes a random source file, fileRoute() serves it with a fixed
 * ETag, and partial() is where a download goes, with a state file beside it that records what an
 * interrupted transfer holds. Several cases run with one connection and again with four, as the
 * two modes request the file differently. Loops clear the partial file before each round, because
 * leftovers would turn a fresh download into a resume.
 */
#include "transfer/TransferTestSupport.h"

#include "TrovikCore/transfer/ZRBandwidthThrottle.h"

#include <QFileInfo>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QSet>

using namespace TransferTestSupport;
using Kind = ZRHTTPTransfer::Result::Kind;

namespace {

// The size is 12595257 bytes, an odd number, so the file does not divide evenly into chunks of an
// even size.
constexpr qint64 kLargeSize = 12 * 1024 * 1024 + 12345;

class TransferDownloadTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        source = path(QStringLiteral("source.bin"));
        writeRandomFile(source, kLargeSize);
        sourceHash = fileHash(source);
    }

    LoopbackHttpServer::Route fileRoute() const
    {
        LoopbackHttpServer::Route route;
        route.filePath = source;
        route.contentType = "video/mp4";
        // The ETag is what a resumed transfer uses to tell whether the file is still the same. The
        // tests play a changed file by saving a different one.
        route.headers = {{"ETag", "\"v1\""}};
        return route;
    }

    QString partial() const { return path(QStringLiteral("download.part")); }

    // Starts a transfer and cancels it once it holds at least `bytes`.
    void downloadPartly(const ZRHTTPTransfer::Options& options, qint64 bytes)
    {
        // The transfer lives only inside this helper, so a later run has nothing but the files on
        // disk to resume from.
        ZRHTTPTransfer transfer(options, &network, nullptr);
        QSignalSpy finished(&transfer, &ZRHTTPTransfer::finished);
        // Cancels from within the progress signal, so the transfer has to cope with being stopped
        // while it is reporting.
        QObject::connect(&transfer, &ZRHTTPTransfer::progressChanged, &transfer, [&](qint64 received, qint64) {
            if (received >= bytes)
                transfer.cancel();
        });
        transfer.start();
        ASSERT_TRUE(finished.wait(20000));
        ASSERT_EQ(finished.first().at(0).value<ZRHTTPTransfer::Result>().kind, Kind::Cancelled);
        EXPECT_GE(transfer.bytesReceived(), bytes);
        // The transfer must stop short of the end, or nothing would be left to resume. Callers
        // slow the route down for this reason.
        EXPECT_LT(transfer.bytesReceived(), kLargeSize);
    }

    QString source;
    QByteArray sourceHash;
};

TEST_F(TransferDownloadTest, SingleAndChunkedDownloadsAreByteIdentical)
{
    server.setRoute(QStringLiteral("/video"), fileRoute());
    for (int connections : {1, 4}) {
        SCOPED_TRACE(connections);
        // The request counts below are meant for one round, so those of the round before must go.
        server.clearRequests();
        QFile::remove(partial());
        ZRHTTPTransfer transfer(options(QStringLiteral("/video"), connections), &network, nullptr);
        transfer.start();
        const ZRHTTPTransfer::Result result = waitFor(transfer);
        ASSERT_EQ(result.kind, Kind::Success) << qPrintable(result.message);
        EXPECT_EQ(fileHash(partial()), sourceHash);
        EXPECT_EQ(transfer.bytesReceived(), kLargeSize);
        EXPECT_EQ(transfer.totalBytes(), kLargeSize);
        EXPECT_EQ(transfer.contentType(), QStringLiteral("video/mp4"));
        // The state file is only of use to an unfinished transfer and has to be gone after a
        // success.
        EXPECT_FALSE(QFile::exists(ZRHTTPTransfer::stateFilePath(partial())));
        // Counts distinct Range values and not requests, so repeating the same range would not
        // pass for splitting. One connection must manage with a single request, while four must
        // ask for at least four different ranges.
        QSet<QByteArray> ranges;
        for (const LoopbackHttpServer::Request& request : server.requests())
            ranges.insert(request.header("range"));
        if (connections == 1)
            EXPECT_EQ(server.requests().size(), 1);
        else
            EXPECT_GE(ranges.size(), 4);
    }
}

TEST_F(TransferDownloadTest, SmallAndEmptyBodiesCompleteOverEitherMode)
{
    // Ten bytes repeated a hundred times make 1000 bytes, little to divide among four connections.
    // The empty body leaves no range to ask for at all.
    const QByteArray small = QByteArray("tiny body ").repeated(100);
    server.serveBytes(QStringLiteral("/small"), small);
    server.serveBytes(QStringLiteral("/empty"), {});
    for (int connections : {1, 4}) {
        for (const auto& [route, body] : {std::pair{QStringLiteral("/small"), small}, std::pair{QStringLiteral("/empty"), QByteArray()}}) {
            SCOPED_TRACE(route.toStdString() + " " + std::to_string(connections));
            QFile::remove(partial());
            ASSERT_EQ(run(options(route, connections)).kind, Kind::Success);
            QFile file(partial());
            // An empty body must still produce a file, so failing to open it counts as an error.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), body);
        }
    }
}

TEST_F(TransferDownloadTest, ResumesAfterAPauseWithoutFetchingHeldBytesAgain)
{
    for (int connections : {1, 4}) {
        SCOPED_TRACE(connections);
        ZRHTTPTransfer::discardPartialFile(partial());
        LoopbackHttpServer::Route slow = fileRoute();
        // At 4 MiB per second the file takes about three seconds, so a cancel after the first MiB
        // falls well before the end.
        slow.bytesPerSecond = 4 << 20;
        server.setRoute(QStringLiteral("/video"), slow);
        downloadPartly(options(QStringLiteral("/video"), connections), 1 << 20);
        EXPECT_TRUE(QFile::exists(ZRHTTPTransfer::stateFilePath(partial())));

        // The second run gets the file at full speed and with the same ETag, so what was saved is
        // still valid.
        server.setRoute(QStringLiteral("/video"), fileRoute());
        server.clearRequests();
        ASSERT_EQ(run(options(QStringLiteral("/video"), connections)).kind, Kind::Success);
        EXPECT_EQ(fileHash(partial()), sourceHash);
        const QList<LoopbackHttpServer::Request> requests = server.requests();
        ASSERT_FALSE(requests.isEmpty());
        for (const LoopbackHttpServer::Request& request : requests) {
            EXPECT_FALSE(request.header("range").isEmpty());
            // The start of the file is already held, so no request may begin at byte 0 again.
            EXPECT_FALSE(request.header("range").startsWith("bytes=0-"));
        }
        // If-Range asks for the rest only if the file still has this ETag; otherwise the server
        // sends the whole file. New bytes are therefore never joined to the start of an older
        // version.
        EXPECT_EQ(requests.first().header("if-range"), "\"v1\"");
    }
}

TEST_F(TransferDownloadTest, ResumesAfterTheServerDropsTheConnection)
{
    for (int connections : {1, 4}) {
        SCOPED_TRACE(connections);
        QFile::remove(partial());
        LoopbackHttpServer::Route dropping = fileRoute();
        // The cut comes 3 MiB into the body, about a quarter of the way through the file.
        dropping.dropAfterBytes = 3 << 20;
        server.setRoute(QStringLiteral("/video"), dropping);
        server.clearRequests();
        ASSERT_EQ(run(options(QStringLiteral("/video"), connections)).kind, Kind::Success);
        EXPECT_EQ(fileHash(partial()), sourceHash);
        if (connections == 1) {
            // Two requests are enough only if the connection is cut once. With each response cut
            // at 3 MiB, the file of just over 12 MiB would take five.
            ASSERT_EQ(server.requests().size(), 2);
            // Continues from what reached the file, which is at most what the server sent.
            const QByteArray range = server.requests().at(1).header("range");
            ASSERT_TRUE(range.startsWith("bytes=") && range.endsWith("-"));
            // Takes the number between "bytes=", which is six characters, and the closing dash.
            // For "bytes=3145728-" with its 14 characters, mid(6, 7) gives 3145728.
            const qint64 from = range.mid(6, range.size() - 7).toLongLong();
            EXPECT_GT(from, 0);
            EXPECT_LE(from, 3 << 20);
        }
    }
}

TEST_F(TransferDownloadTest, StalePartialContentIsReplacedFromTheFirstByte)
{
    struct Case {
        const char* name;
        bool serverAcceptsRanges;
        QByteArray savedValidator; // empty: no state file beside the partial file
    };
    // In the first case a plain partial file meets a server that sends the whole body whatever is
    // asked. In the second the saved ETag is "v0" while the server has "v1". Either way the old
    // first MiB must not survive.
    const Case cases[] = {
        {"server ignores Range", false, {}},
        {"file changed on the server", true, "\"v0\""},
    };
    for (const Case& c : cases) {
        for (int connections : {1, 4}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(connections));
            ZRHTTPTransfer::discardPartialFile(partial());
            if (!c.savedValidator.isEmpty()) {
                // An earlier chunked run: the file already has its full size.
                QFile file(partial());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                // A block of x bytes does not match the random source, so keeping it would change
                // the hash.
                file.write(QByteArray(1 << 20, 'x'));
                // After this the size of the file says nothing about progress. Only the state file
                // tells that no more than the first MiB was fetched.
                file.resize(kLargeSize);
                QFile state(ZRHTTPTransfer::stateFilePath(partial()));
                ASSERT_TRUE(state.open(QIODevice::WriteOnly));
                // The ETag contains quotes of its own, which must be escaped inside the JSON
                // string. The completed list holds pairs of start and end with the end left out,
                // so [0,1048576] is exactly the MiB written above.
                state.write(R"({"total":)" + QByteArray::number(kLargeSize) + R"(,"validator":")" + QByteArray(c.savedValidator).replace("\"", "\\\"")
                            + R"(","completed":[[0,1048576]]})");
            } else {
                QFile file(partial());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(1 << 20, 'x'));
            }
            LoopbackHttpServer::Route route = fileRoute();
            route.acceptsRanges = c.serverAcceptsRanges;
            server.setRoute(QStringLiteral("/video"), route);
            const ZRHTTPTransfer::Result result = run(options(QStringLiteral("/video"), connections));
            ASSERT_EQ(result.kind, Kind::Success) << qPrintable(result.message);
            EXPECT_EQ(fileHash(partial()), sourceHash);
        }
    }
}

// The states are JSON that breaks off, a total of 100 that is smaller than its own completed
// range, and a negative total with a range far beyond the file. The partial file already has its
// full size, so falling back on that size would pass off a file of mostly zeros as finished.
TEST_F(TransferDownloadTest, AStateThatCannotBeUsedNeverPassesAGrownFileAsWhole)
{
    // An earlier chunked run grew the file to its full size; only its first MiB was fetched.
    const QByteArray states[] = {
        "{\"total\":",
        "{\"total\":100,\"completed\":[[0,1048576]]}",
        "{\"total\":-1,\"completed\":[[0,99999999999]]}",
    };
    for (const QByteArray& stateText : states) {
        SCOPED_TRACE(stateText.toStdString());
        ZRHTTPTransfer::discardPartialFile(partial());
        {
            // The inner block closes both files, which writes out their buffers before the
            // transfer opens them.
            QFile file(partial());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1 << 20, 'x'));
            ASSERT_TRUE(file.resize(kLargeSize));
            QFile state(ZRHTTPTransfer::stateFilePath(partial()));
            ASSERT_TRUE(state.open(QIODevice::WriteOnly));
            state.write(stateText);
        }
        server.setRoute(QStringLiteral("/video"), fileRoute());
        const ZRHTTPTransfer::Result result = run(options(QStringLiteral("/video"), 4));
        ASSERT_EQ(result.kind, Kind::Success) << qPrintable(result.message);
        EXPECT_EQ(fileHash(partial()), sourceHash);
    }
}

TEST_F(TransferDownloadTest, APartialFileHoldingEverythingCompletesWithoutABody)
{
    // Without a state file the size of the partial file counts as what is held. The copy already
    // reaches byte 12595257, so nothing is left to fetch.
    ASSERT_TRUE(QFile::copy(source, partial()));
    server.setRoute(QStringLiteral("/video"), fileRoute());
    ASSERT_EQ(run(options(QStringLiteral("/video"))).kind, Kind::Success);
    EXPECT_EQ(fileHash(partial()), sourceHash);
}

TEST_F(TransferDownloadTest, FollowsRedirectsToTheFile)
{
    server.setRoute(QStringLiteral("/video"), fileRoute());
    for (int status : {301, 302, 307}) {
        SCOPED_TRACE(status);
        QFile::remove(partial());
        LoopbackHttpServer::Route redirect;
        // Two redirects follow each other, from /start to /hop and from there to /video, both with
        // the status under test.
        redirect.redirectTo = QStringLiteral("/hop");
        redirect.redirectStatus = status;
        server.setRoute(QStringLiteral("/start"), redirect);
        redirect.redirectTo = QStringLiteral("/video");
        server.setRoute(QStringLiteral("/hop"), redirect);
        ZRHTTPTransfer transfer(options(QStringLiteral("/start"), 4), &network, nullptr);
        transfer.start();
        ASSERT_EQ(waitFor(transfer).kind, Kind::Success);
        // The final address is the end of the chain and not the one that was asked for.
        EXPECT_EQ(transfer.finalUrl(), server.url(QStringLiteral("/video")));
        EXPECT_EQ(fileHash(partial()), sourceHash);
    }
}

// Each request carries the cookies for it: the jar's, those a response set, or the ones the engine passed.
TEST_F(TransferDownloadTest, CookiesGoWithEveryRequest)
{
    LoopbackHttpServer::Route dropping = fileRoute();
    // The cut forces a second request, which is where a cookie set by the first response can be
    // seen to go out.
    dropping.dropAfterBytes = 1 << 20;
    dropping.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
    server.setRoute(QStringLiteral("/video"), dropping);
    network.cookieJar()->setCookiesFromUrl({QNetworkCookie("known", "1")}, server.url(QStringLiteral("/")));
    ASSERT_EQ(run(options(QStringLiteral("/video"))).kind, Kind::Success);
    EXPECT_EQ(fileHash(partial()), sourceHash);
    QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/video"));
    ASSERT_EQ(requests.size(), 2);
    // The first request goes out before any response, so it can carry only the cookie put into the
    // jar beforehand.
    EXPECT_EQ(requests.first().header("cookie"), "known=1");
    EXPECT_TRUE(requests.last().header("cookie").contains("session=abc")) << requests.last().header("cookie").constData();

    QFile::remove(partial());
    server.clearRequests();
    ZRHTTPTransfer::Options loggedIn = options(QStringLiteral("/video"));
    // A Cookie header passed in the options takes the place of the jar's cookies. The comparison
    // below is exact, so known=1 from the jar must not be added to it.
    loggedIn.headers = {{"Cookie", "login=me"}};
    ASSERT_EQ(run(loggedIn).kind, Kind::Success);
    requests = server.requests(QStringLiteral("/video"));
    ASSERT_FALSE(requests.isEmpty());
    for (const LoopbackHttpServer::Request& request : requests)
        EXPECT_EQ(request.header("cookie"), "login=me");
}

TEST_F(TransferDownloadTest, GoesThroughTheProxyOfItsManager)
{
    LoopbackHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    // Only the proxy can reach this address; it is asked for it by its full URL.
    const QUrl behind = unreachableUrl();
    proxy.setRoute(QString::fromUtf8(behind.toEncoded()), fileRoute());
    // The proxy is set on the manager alone and the options say nothing of it, so the transfer has
    // to take it from there for its four connections.
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    ZRHTTPTransfer::Options throughProxy = options(QStringLiteral("/video"), 4);
    throughProxy.url = behind;
    ASSERT_EQ(run(throughProxy).kind, Kind::Success);
    EXPECT_EQ(fileHash(partial()), sourceHash);
    EXPECT_FALSE(proxy.requests().isEmpty());
}

TEST_F(TransferDownloadTest, FailuresAreReportedByKind)
{
    struct Case {
        int status;
        Kind kind;
    };
    // The retryable kind covers 500 and 503 and also 429 and 408, which are client errors by
    // number but describe a passing condition. Codes such as 404, 403 and 410 are final, as trying
    // again would not bring the file.
    const Case cases[] = {
        {404, Kind::HTTPError}, {403, Kind::HTTPError}, {410, Kind::HTTPError},
        {500, Kind::RetryableServerError}, {503, Kind::RetryableServerError},
        {429, Kind::RetryableServerError}, {408, Kind::RetryableServerError},
        // Neither a redirect without a target nor a choice of others is the file.
        {300, Kind::HTTPError}, {302, Kind::HTTPError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        QFile::remove(partial());
        LoopbackHttpServer::Route failing;
        failing.status = c.status;
        failing.body = "<html>error page</html>";
        server.setRoute(QStringLiteral("/fail"), failing);
        const ZRHTTPTransfer::Result result = run(options(QStringLiteral("/fail"), 4));
        // Compares names and not enum values, so a failure prints something readable.
        EXPECT_STREQ(kindName(result.kind), kindName(c.kind));
        EXPECT_EQ(result.httpStatus, c.status);
        // An error page is never taken for the file.
        EXPECT_EQ(QFileInfo(partial()).size(), 0);
    }
}

TEST_F(TransferDownloadTest, AStalledConnectionFailsAfterItsRetries)
{
    LoopbackHttpServer::Route stalling = fileRoute();
    // Zero means the body stalls before its first byte, so no attempt makes any progress.
    stalling.stallAfterBytes = 0;
    server.setRoute(QStringLiteral("/video"), stalling);
    ZRHTTPTransfer::Options stalled = options(QStringLiteral("/video"));
    stalled.stallTimeoutMs = 200;
    stalled.retryLimit = 2;
    EXPECT_STREQ(kindName(run(stalled).kind), kindName(Kind::ConnectionFailure));
    // The first attempt and two retries make three requests. With a stall timeout of 200 ms each,
    // the waiting stays short.
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(TransferDownloadTest, NoServerIsAConnectionFailure)
{
    ZRHTTPTransfer::Options unreachable = options(QStringLiteral("/video"));
    // Nothing answers at this address, so the failure comes from connecting and not from an HTTP
    // status.
    unreachable.url = unreachableUrl();
    EXPECT_STREQ(kindName(run(unreachable).kind), kindName(Kind::ConnectionFailure));
}

TEST_F(TransferDownloadTest, AnUnwritablePartialFileIsALocalWriteError)
{
    server.setRoute(QStringLiteral("/video"), fileRoute());
    ZRHTTPTransfer::Options unwritable = options(QStringLiteral("/video"));
    // A regular file where the folder should be stops root as well.
    unwritable.partialFilePath = source + QStringLiteral("/download.part");
    EXPECT_STREQ(kindName(run(unwritable).kind), kindName(Kind::LocalWriteError));
    // The partial file is opened before anything is sent, so a local problem shows up without any
    // network traffic.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TransferDownloadTest, CancelKeepsThePartialFileAndReportsAtOnce)
{
    LoopbackHttpServer::Route slow = fileRoute();
    // At 2 MiB per second the file takes about six seconds, so the cancel after the first progress
    // comes in the middle of the body.
    slow.bytesPerSecond = 2 << 20;
    server.setRoute(QStringLiteral("/video"), slow);
    ZRHTTPTransfer transfer(options(QStringLiteral("/video")), &network, nullptr);
    QSignalSpy finished(&transfer, &ZRHTTPTransfer::finished);
    QSignalSpy progress(&transfer, &ZRHTTPTransfer::progressChanged);
    transfer.start();
    ASSERT_TRUE(progress.wait(5000));
    transfer.cancel();
    // Checked without going back to the event loop, so cancel() itself must emit finished, exactly
    // once, before it returns.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).value<ZRHTTPTransfer::Result>().kind, Kind::Cancelled);
    EXPECT_FALSE(transfer.isRunning());
    // The bytes and the state file both stay, because a later run needs the two together to
    // resume.
    EXPECT_GT(QFileInfo(partial()).size(), 0);
    EXPECT_TRUE(QFile::exists(ZRHTTPTransfer::stateFilePath(partial())));
}

} // namespace
