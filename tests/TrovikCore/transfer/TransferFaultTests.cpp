#include "transfer/TransferTestSupport.h"

#include "TrovikCore/transfer/ZRBandwidthThrottle.h"

#include <QFileInfo>

using namespace TransferTestSupport;
using Kind = ZRHTTPTransfer::Result::Kind;

namespace {

class TransferFaultTest : public TransferTest {
protected:
    QString partial() const { return path(QStringLiteral("download.part")); }
};

// Servers that never deliver the whole file: each is asked a bounded number of times, then the
// transfer ends in a connection failure instead of retrying forever or passing a short file as whole.
TEST_F(TransferFaultTest, ServersThatNeverDeliverTheWholeFileFailAfterBoundedRetries)
{
    const QByteArray body(1 << 20, 'x');
    struct Case {
        const char* name;
        bool acceptsRanges;
        qint64 dropAfterBytes;
        qint64 announcedExtraBytes;
    };
    const Case cases[] = {
        {"cut short without Range", false, 100 * 1024, 0},
        {"long Content-Length without Range", false, -1, 1000},
        {"long Content-Length with Range", true, -1, 1000},
        {"cut short before any byte with Range", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRHTTPTransfer::discardPartialFile(partial());
        server.clearRequests();
        LoopbackHttpServer::Route route;
        route.body = body;
        route.acceptsRanges = c.acceptsRanges;
        route.dropAfterBytes = c.dropAfterBytes;
        route.dropAlways = true;
        route.announcedExtraBytes = c.announcedExtraBytes;
        route.headers = {{"ETag", "\"v1\""}};
        server.setRoute(QStringLiteral("/short"), route);
        ZRHTTPTransfer::Options bounded = options(QStringLiteral("/short"));
        bounded.retryLimit = 3;
        const ZRHTTPTransfer::Result result = run(bounded);
        EXPECT_STREQ(kindName(result.kind), kindName(Kind::ConnectionFailure));
        // Qt resends a request whose connection closed early at most twice on its own.
        EXPECT_LE(server.requests(QStringLiteral("/short")).size(), 3 * (bounded.retryLimit + 1));
    }
}

// A file may only be done when every range is on disk and the size is the server's.
TEST_F(TransferFaultTest, AThrottledChunkedDownloadIsCompleteOnlyWithEveryByte)
{
    const QString source = path(QStringLiteral("source.bin"));
    writeRandomFile(source, 8000000);
    LoopbackHttpServer::Route route;
    route.filePath = source;
    route.headers = {{"ETag", "\"v1\""}};
    server.setRoute(QStringLiteral("/file"), route);
    ZRBandwidthThrottle throttle;
    throttle.setLimit(8 << 20);
    ASSERT_EQ(run(options(QStringLiteral("/file"), 4), &throttle).kind, Kind::Success);
    EXPECT_EQ(QFileInfo(partial()).size(), 8000000);
    EXPECT_EQ(fileHash(partial()), fileHash(source));
    EXPECT_FALSE(QFile::exists(ZRHTTPTransfer::stateFilePath(partial())));
}

TEST_F(TransferFaultTest, AFullDiskSaysSo)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    server.serveBytes(QStringLiteral("/file"), QByteArray(256 * 1024, 'x'));
    // Every write to /dev/full fails as a full disk does.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), partial()));
    const ZRHTTPTransfer::Result result = run(options(QStringLiteral("/file")));
    EXPECT_STREQ(kindName(result.kind), kindName(Kind::LocalWriteError));
    EXPECT_EQ(result.message, QStringLiteral("There is not enough free space on the disk."));
}

// Splitting pays only for large files arriving slowly enough that another connection saves time.
class TransferSplitTest : public TransferFaultTest {
protected:
    ZRHTTPTransfer::Options splitAsShipped(const QString& route) const
    {
        ZRHTTPTransfer::Options shipped = options(route, 4);
        const ZRHTTPTransfer::Options defaults;
        shipped.minimumSplitBytes = defaults.minimumSplitBytes;
        shipped.minimumSplitRemainingMs = defaults.minimumSplitRemainingMs;
        return shipped;
    }

    // A sparse file: large without costing the disk.
    QString largeSource(qint64 size) const
    {
        const QString source = path(QStringLiteral("large.bin"));
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return source;
    }
};

TEST_F(TransferSplitTest, ASmallFileUsesOneConnection)
{
    server.serveBytes(QStringLiteral("/small"), QByteArray(4 << 20, 's'));
    ASSERT_EQ(run(splitAsShipped(QStringLiteral("/small"))).kind, Kind::Success);
    EXPECT_EQ(server.requests(QStringLiteral("/small")).size(), 1);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(QFileInfo(partial()).size(), 4 << 20);
}

TEST_F(TransferSplitTest, ALargeFileAtAHealthySpeedGetsMoreConnections)
{
    LoopbackHttpServer::Route route;
    route.filePath = largeSource(200 << 20);
    route.bytesPerSecond = 40 << 20;
    server.setRoute(QStringLiteral("/large"), route);
    ZRHTTPTransfer transfer(splitAsShipped(QStringLiteral("/large")), &network, nullptr);
    transfer.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests(QStringLiteral("/large")).size() >= 3; }, 15000));
    EXPECT_GE(transfer.connectionCount(), 3);
    transfer.cancel();
}

// Six connections per host and manager would leave the third download of one host without any.
TEST_F(TransferSplitTest, ThreeDownloadsFromOneHostAllReceiveBytes)
{
    LoopbackHttpServer::Route route;
    route.filePath = largeSource(200 << 20);
    route.bytesPerSecond = 1 << 20;
    LoopbackHttpServer ownThread;
    ASSERT_TRUE(ownThread.listenOnOwnThread());
    ownThread.setRoute(QStringLiteral("/large"), route);
    std::vector<std::unique_ptr<ZRHTTPTransfer>> transfers;
    for (int i = 0; i < 3; ++i) {
        ZRHTTPTransfer::Options four = options(QStringLiteral("/large"), 4);
        four.url = ownThread.url(QStringLiteral("/large"));
        four.partialFilePath = path(QStringLiteral("download-%1.part").arg(i));
        transfers.push_back(std::make_unique<ZRHTTPTransfer>(four, nullptr, nullptr));
        transfers.back()->start();
    }
    const auto allReceive = [&] {
        return std::all_of(transfers.begin(), transfers.end(), [](const auto& t) { return t->bytesReceived() > 0; });
    };
    EXPECT_TRUE(QTest::qWaitFor(allReceive, 2000));
    for (const auto& transfer : transfers) {
        EXPECT_EQ(transfer->connectionCount(), 4);
        transfer->cancel();
    }
}

} // namespace
