/*
 * Tests a single HTTP stream that writes a response body into an open file at a chosen offset. The
 * fixture's open() starts the request, and the writeBody() call made when the response arrives is
 * what lets the body into the file. After that, wrote reports the growing position and ended the
 * outcome, which the fixture keeps in its fields for the tests to wait on and compare. The cases
 * cover ranges, an end moved closer, a cut connection, an early close, a failing write and an
 * error status.
 */
#include "transfer/TransferTestSupport.h"

#include "TrovikCore/transfer/ZRHTTPStreams.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

using namespace TransferTestSupport;
using Outcome = ZRHTTPStream::Outcome;

namespace {

// Three MiB leave room for a range that skips a piece at both ends of the file.
constexpr qint64 kSize = 3 << 20;
constexpr qint64 kMiB = 1 << 20;

// Files of this process may not grow past `bytes` until lifted, as on a disk that is full for a while.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error that the stream can report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Only the soft limit goes down. The hard limit stays as it was, so lift() can raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes before the old handler returns, or a write in between could end the
        // process. Lifting twice does no harm, as it sets the same saved limit again.
        lift();
        std::signal(SIGXFSZ, m_oldHandler);
    }
    void lift() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

// One stream against the loopback server, writing into a file of the test's own.
class HTTPStreamTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        source = path(QStringLiteral("source.bin"));
        writeRandomFile(source, kSize);
        target.setFileName(path(QStringLiteral("target.bin")));
        // Opened for reading too, because the tests read the result back through this same object.
        ASSERT_TRUE(target.open(QIODevice::ReadWrite));
    }

    // The adjust function changes the route before it is registered, for example to slow it down
    // or cut it off.
    void serve(const std::function<void(LoopbackHttpServer::Route&)>& adjust = {})
    {
        LoopbackHttpServer::Route route;
        route.filePath = source;
        if (adjust)
            adjust(route);
        server.setRoute(QStringLiteral("/file"), route);
    }

    // Opens a stream for `range` whose body, once the response is in, goes to `offset` and stops before `end`.
    std::unique_ptr<ZRHTTPStream> open(const QByteArray& range, qint64 offset, qint64 end)
    {
        ZRHTTPStreams::Request request;
        request.url = server.url(QStringLiteral("/file"));
        // An empty range sends no Range header, which asks for the whole file.
        if (!range.isEmpty())
            request.headers = {{"Range", range}};
        // The descriptor belongs to target, which must stay open for as long as the stream writes.
        request.fileDescriptor = target.handle();
        std::unique_ptr<ZRHTTPStream> stream = ZRHTTPStreams::shared().open(request);
        // The stream is also the context of its own connections, so they end when it is destroyed.
        // The lambda takes a plain pointer because the owning one is returned to the caller.
        QObject::connect(stream.get(), &ZRHTTPStream::responded, stream.get(), [this, offset, end, s = stream.get()](const ZRHTTPStream::Response& response) {
            status = response.status;
            s->writeBody(offset, end);
        });
        QObject::connect(stream.get(), &ZRHTTPStream::wrote, stream.get(), [this](qint64 position) {
            EXPECT_GE(position, lastWritten) << "positions only grow";
            lastWritten = position;
        });
        QObject::connect(stream.get(), &ZRHTTPStream::ended, stream.get(), [this](Outcome outcome, const QString& text) {
            ended = true;
            this->outcome = outcome;
            message = text;
        });
        return stream;
    }

    // Gives up after 30 seconds and returns false, so a stream that never ends fails the test
    // instead of hanging it.
    bool waitForEnd() { return QTest::qWaitFor([this] { return ended; }, 30000); }

    QByteArray sourceBytes(qint64 from, qint64 size) const
    {
        QFile file(source);
        file.open(QIODevice::ReadOnly);
        file.seek(from);
        return file.read(size);
    }

    QByteArray targetBytes(qint64 from, qint64 size)
    {
        target.seek(from);
        return target.read(size);
    }

    QString source;
    QFile target;
    int status = 0;
    qint64 lastWritten = 0;
    bool ended = false;
    // Starts as Failed, so a Complete seen by a test can only come from the ended signal.
    Outcome outcome = Outcome::Failed;
    QString message;
};

TEST_F(HTTPStreamTest, ARangeGoesToItsOffsetAndNoFurtherThanItsEnd)
{
    serve();
    // The server sends the last two MiB; only the first of them is wanted.
    auto stream = open("bytes=1048576-", kMiB, 2 * kMiB);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(status, 206);
    EXPECT_EQ(outcome, Outcome::Complete) << message.toStdString();
    EXPECT_EQ(lastWritten, 2 * kMiB);
    EXPECT_EQ(target.size(), 2 * kMiB);
    EXPECT_EQ(targetBytes(kMiB, kMiB), sourceBytes(kMiB, kMiB));
    // Writing beyond the end of a file leaves a gap that reads as zeros, so any other byte here
    // was written in the wrong place.
    EXPECT_EQ(targetBytes(0, kMiB), QByteArray(kMiB, '\0')) << "nothing before the offset";
}

TEST_F(HTTPStreamTest, ANearerEndStopsAStreamUnderWay)
{
    // At 2 MiB per second the 3 MiB body takes about a second and a half, which leaves time to
    // move the end while it arrives.
    serve([](LoopbackHttpServer::Route& route) { route.bytesPerSecond = 2 * kMiB; });
    // An end of -1 sets no bound, so without setEnd() the stream would take the whole body.
    auto stream = open({}, 0, -1);
    QObject::connect(stream.get(), &ZRHTTPStream::wrote, stream.get(), [&stream](qint64 position) {
        stream->setEnd(position + 64 * 1024);
    });
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcome, Outcome::Complete) << message.toStdString();
    EXPECT_GT(lastWritten, 0);
    EXPECT_LT(lastWritten, kSize) << "the stream went on past its end";
    EXPECT_EQ(targetBytes(0, lastWritten), sourceBytes(0, lastWritten));
}

TEST_F(HTTPStreamTest, AServerCuttingTheConnectionFailsWithWhatArrivedWritten)
{
    serve([](LoopbackHttpServer::Route& route) { route.dropAfterBytes = kMiB; });
    auto stream = open({}, 0, -1);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcome, Outcome::Failed);
    EXPECT_FALSE(message.isEmpty());
    // The position is exactly the point of the cut: bytes that had arrived are written out before
    // the failure is reported.
    EXPECT_EQ(lastWritten, kMiB);
    EXPECT_EQ(targetBytes(0, kMiB), sourceBytes(0, kMiB));
}

TEST_F(HTTPStreamTest, NothingReachesTheFileOnceClosed)
{
    serve([](LoopbackHttpServer::Route& route) { route.bytesPerSecond = 2 * kMiB; });
    auto stream = open({}, 0, -1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return lastWritten > 0; }, 30000));
    // Destroying the stream closes it. The wait below would otherwise bring in up to about 1.2 MiB
    // more at this speed.
    stream.reset();
    const QByteArray held = targetBytes(0, kSize);
    // Long enough for the rest of the body to have arrived, were it still being written.
    QTest::qWait(600);
    EXPECT_EQ(targetBytes(0, kSize), held);
    EXPECT_FALSE(ended) << "a closed stream reports nothing more";
}

TEST_F(HTTPStreamTest, AFailedWriteEndsTheStreamAndLeavesNothingOutOfPlace)
{
    // Slow enough that the body arrives in small pieces, which are gathered before they are written.
    serve([](LoopbackHttpServer::Route& route) { route.bytesPerSecond = 256 * 1024; });
    // The limit holds for the whole process, so the source file has to be complete by now, which
    // SetUp() sees to.
    FileSizeLimit limit(0);
    auto stream = open({}, 0, -1);
    // The disk takes writes again after a while; a stream that went on would write later bytes too early in the file.
    QTest::qWaitFor([this] { return ended; }, 5000);
    limit.lift();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcome, Outcome::WriteFailed) << message.toStdString();
    // The reported position must not run ahead of the file, or a caller would count bytes that
    // were never stored.
    EXPECT_LE(lastWritten, target.size());
    EXPECT_EQ(targetBytes(0, target.size()), sourceBytes(0, target.size())) << "a byte of the file is not the source's byte at its place";
}

TEST_F(HTTPStreamTest, AnErrorResponseIsReportedAndItsBodyNeverWritten)
{
    // Built by hand because the fixture's open() calls writeBody() for any response. Here nobody
    // calls it, so the file has to stay empty.
    LoopbackHttpServer::Route missing;
    missing.status = 404;
    missing.body = QByteArray(4096, 'e');
    server.setRoute(QStringLiteral("/file"), missing);
    ZRHTTPStreams::Request request;
    request.url = server.url(QStringLiteral("/file"));
    request.fileDescriptor = target.handle();
    std::unique_ptr<ZRHTTPStream> stream = ZRHTTPStreams::shared().open(request);
    QSignalSpy responded(stream.get(), &ZRHTTPStream::responded);
    ASSERT_TRUE(responded.wait(30000));
    EXPECT_EQ(responded.first().at(0).value<ZRHTTPStream::Response>().status, 404);
    QTest::qWait(200);
    EXPECT_EQ(target.size(), 0) << "a body waits until it is told where to go";
}

} // namespace
