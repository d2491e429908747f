/*
 * Runs HTTP downloads against a loopback server and judges them by the downloader's state, its
 * error, the files left in a temporary folder and the requests the server logged. A test registers
 * a route, builds a downloader for that path through the fixture, starts it and usually polls
 * until the state is Finished. Finished covers success, failure and cancellation alike, so the
 * error has to be read next to tell them apart. Server and folder belong to the fixture, which
 * gives every test an empty folder and its own request log.
 */
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so a failing comparison can be reproduced.
    // It also means that two bodies of equal size are identical, and a shorter one is a prefix of
    // a longer one.
    QRandomGenerator generator(42);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// A file that can't be opened reads as empty, so comparing the result with a body that has bytes
// also fails when the file is missing.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DownloaderHTTPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // listening server or a usable folder.
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(folder.isValid());
        // One connection keeps the request log easy to read.
        ZREnginePreferences::areChunkedDownloadsEnabled.set(false);
    }

    // An empty destination selects the fixture's folder. The downloader is returned unstarted, so
    // a test can still set metadata or server hints. Tests hold it in a local variable, which ends
    // before the server and folder do.
    std::unique_ptr<HTTPDirectDownloader> downloader(const QString& path, const QString& destination = {})
    {
        auto made = std::make_unique<HTTPDirectDownloader>(server.url(path), ZRDownloadQualities::empty());
        made->setCustomDestinationFolderURL(QUrl::fromLocalFile(destination.isEmpty() ? folder.path() : destination));
        return made;
    }

    // A download of `body` served slowly, returned once part of it is on disk (null when it never is).
    std::unique_ptr<HTTPDirectDownloader> startedSlowly(const QString& path, const QByteArray& body)
    {
        LoopbackHttpServer::Route route;
        route.body = body;
        route.contentType = "video/mp4";
        // At 400 KiB per second a 600 KiB body takes about 1.5 seconds, while the 64 KiB awaited
        // below arrive after roughly 0.16 seconds. That leaves over a second in which to pause or
        // stop; a much smaller body could finish first.
        route.bytesPerSecond = 400 * 1024;
        server.setRoute(path, route);
        auto clip = downloader(path);
        clip->start();
        // A new QFileInfo is built on each poll, so the size isn't a cached one. A file that
        // doesn't exist yet counts as size 0.
        if (!QTest::qWaitFor([&] { return QFileInfo(clip->partialFilePath()).size() > 64 * 1024; }, 10000))
            return nullptr;
        return clip;
    }

    // True means only that the download ended, not that it succeeded. False means the time ran
    // out. qWaitFor processes events between its polls.
    static bool finishes(ZRDownloader& downloader, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return downloader.state() == State::Finished; }, timeoutMs);
    }

    // Hidden files are listed too, so a leftover whose name starts with a dot still fails the
    // checks on the folder.
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // The requests that asked for a part starting after the first byte.
    int resumingRequests(const QString& path) const
    {
        int count = 0;
        // A GET with "bytes=409600-" counts; one with "bytes=0-" or with no Range header fetches
        // from the start and doesn't.
        for (const LoopbackHttpServer::Request& request : server.requests(path))
            if (request.method == "GET" && request.header("Range").startsWith("bytes=") && !request.header("Range").startsWith("bytes=0-"))
                ++count;
        return count;
    }

    LoopbackHttpServer server;
    QTemporaryDir folder;
};

TEST_F(DownloaderHTTPTest, DownloadedFileIsByteIdenticalAndNoPartialFileRemains)
{
    // The extra 17 bytes make 3145745, which is no multiple of a power-of-two block, so a lost or
    // padded last block would show.
    const QByteArray body = randomBytes(3 * 1024 * 1024 + 17);
    server.serveBytes(QStringLiteral("/media/clip.mp4"), body, "video/mp4");
    auto clip = downloader(QStringLiteral("/media/clip.mp4"));
    clip->prepare();
    ASSERT_EQ(clip->state(), State::WaitingToStart);
    clip->start();
    ASSERT_TRUE(finishes(*clip));

    // The streamed message is evaluated only when the assertion fails, which is when the error
    // holds a value to dereference.
    ASSERT_FALSE(clip->error().has_value()) << clip->error()->message.toStdString();
    EXPECT_EQ(contents(clip->fileURL().toLocalFile()), body);
    // Comparing the whole listing with one name also proves that no partial file is left beside
    // the result.
    EXPECT_EQ(filesInFolder(), QStringList { QFileInfo(clip->fileURL().toLocalFile()).fileName() });
    EXPECT_EQ(QFileInfo(clip->fileURL().toLocalFile()).absolutePath(), QDir(folder.path()).absolutePath());
    EXPECT_TRUE(clip->fileURL().toLocalFile().endsWith(QStringLiteral(".mp4")));
    EXPECT_DOUBLE_EQ(clip->progress().fraction, 1.0);
    EXPECT_EQ(clip->sizeInformation().total, body.size());
}

TEST_F(DownloaderHTTPTest, FollowsRedirects)
{
    const QByteArray body = randomBytes(200 * 1024);
    server.serveBytes(QStringLiteral("/real.mp3"), body, "audio/mpeg");
    LoopbackHttpServer::Route redirect;
    redirect.redirectTo = QStringLiteral("/real.mp3");
    redirect.redirectStatus = 301;
    server.setRoute(QStringLiteral("/moved.mp3"), redirect);

    auto song = downloader(QStringLiteral("/moved.mp3"));
    song->start();
    ASSERT_TRUE(finishes(*song));
    ASSERT_FALSE(song->error().has_value()) << song->error()->message.toStdString();
    EXPECT_EQ(contents(song->fileURL().toLocalFile()), body);
}

TEST_F(DownloaderHTTPTest, ContinuesFromThePartialFileAfterADroppedConnection)
{
    const QByteArray body = randomBytes(1024 * 1024);
    LoopbackHttpServer::Route route;
    route.body = body;
    route.contentType = "video/mp4";
    // The connection breaks 400 KiB into a 1 MiB body, so 624 KiB remain to be fetched by a later
    // request.
    route.dropAfterBytes = 400 * 1024;
    server.setRoute(QStringLiteral("/dropping.mp4"), route);

    auto clip = downloader(QStringLiteral("/dropping.mp4"));
    clip->start();
    ASSERT_TRUE(finishes(*clip));
    // The transfer may continue by itself; when it gives up, a retry continues instead.
    if (clip->error()) {
        EXPECT_EQ(clip->error()->type, ErrorType::ConnectionFailure);
        EXPECT_TRUE(QFile::exists(clip->partialFilePath()));
        clip->restart();
        ASSERT_TRUE(finishes(*clip));
    }
    ASSERT_FALSE(clip->error().has_value()) << clip->error()->message.toStdString();
    EXPECT_EQ(contents(clip->fileURL().toLocalFile()), body);
    // Equal contents alone would also pass if the download had begun again from byte 0; the logged
    // range shows that it continued.
    EXPECT_GE(resumingRequests(QStringLiteral("/dropping.mp4")), 1);
}

TEST_F(DownloaderHTTPTest, PauseKeepsThePartialFileAndResumeContinuesIt)
{
    const QByteArray body = randomBytes(600 * 1024);
    auto clip = startedSlowly(QStringLiteral("/slow.mp4"), body);
    ASSERT_TRUE(clip);
    clip->pause();
    EXPECT_EQ(clip->state(), State::Paused);
    // Processes events for a while so that work still queued at the pause can settle before the
    // size is measured.
    QTest::qWait(300);
    const qint64 kept = QFileInfo(clip->partialFilePath()).size();
    EXPECT_GT(kept, 0);
    // A complete file here would leave nothing to resume, and the checks below would prove
    // nothing.
    EXPECT_LT(kept, body.size());

    // Clears the log so that the count at the end covers only requests made after resuming.
    server.clearRequests();
    clip->resume();
    EXPECT_EQ(clip->state(), State::Downloading);
    ASSERT_TRUE(finishes(*clip));
    ASSERT_FALSE(clip->error().has_value()) << clip->error()->message.toStdString();
    EXPECT_EQ(contents(clip->fileURL().toLocalFile()), body);
    EXPECT_EQ(resumingRequests(QStringLiteral("/slow.mp4")), 1);
}

TEST_F(DownloaderHTTPTest, StopEndsWithACancellationAndRestartContinues)
{
    const QByteArray body = randomBytes(600 * 1024);
    auto clip = startedSlowly(QStringLiteral("/stop.mp4"), body);
    ASSERT_TRUE(clip);
    clip->stop();
    // Stopping takes effect at once, so the state is read without waiting. Unlike a pause it ends
    // in Finished, with Cancelled as the error.
    ASSERT_EQ(clip->state(), State::Finished);
    ASSERT_TRUE(clip->error().has_value());
    EXPECT_EQ(clip->error()->type, ErrorType::Cancelled);
    EXPECT_TRUE(QFile::exists(clip->partialFilePath()));

    clip->restart();
    ASSERT_TRUE(finishes(*clip));
    ASSERT_FALSE(clip->error().has_value()) << clip->error()->message.toStdString();
    EXPECT_EQ(contents(clip->fileURL().toLocalFile()), body);
    // A single file means the partial one is gone and the restart didn't save a second copy under
    // another name.
    EXPECT_EQ(filesInFolder().size(), 1);
}

TEST_F(DownloaderHTTPTest, ServerRefusalsBecomeTheirErrorTypes)
{
    const struct {
        int status;
        ErrorType expected;
    } cases[] = {
        { 404, ErrorType::NotFound },
        { 410, ErrorType::NotFound },
        { 403, ErrorType::HTTPError },
        { 500, ErrorType::RetryableFailure },
        { 503, ErrorType::RetryableFailure },
    };
    for (const auto& testCase : cases) {
        LoopbackHttpServer::Route route;
        route.status = testCase.status;
        route.body = "refused";
        // The status in the path gives each case its own route and lets the check on leftovers
        // below tell the cases apart by file name.
        const QString path = QStringLiteral("/status-%1.mp4").arg(testCase.status);
        server.setRoute(path, route);
        auto refused = downloader(path);
        refused->start();
        ASSERT_TRUE(finishes(*refused)) << testCase.status;
        ASSERT_TRUE(refused->error().has_value()) << testCase.status;
        EXPECT_EQ(refused->error()->type, testCase.expected) << testCase.status;
        EXPECT_FALSE(QFile::exists(refused->fileURL().toLocalFile())) << testCase.status;
    }
    // Nothing of a refused download is kept but what a retry may continue.
    for (const QString& name : filesInFolder())
        EXPECT_TRUE(name.contains(QStringLiteral("status-50"))) << name.toStdString();
}

TEST_F(DownloaderHTTPTest, MissingOrUnusableDestinationIsReportedAsUnavailable)
{
    server.serveBytes(QStringLiteral("/file.mp4"), "data", "video/mp4");
    QFile notAFolder(folder.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    // The first destination doesn't exist, nor does its parent; the second exists but is a regular
    // file.
    for (const QString& destination : { folder.filePath(QStringLiteral("gone/away")), notAFolder.fileName() }) {
        auto clip = downloader(QStringLiteral("/file.mp4"), destination);
        clip->start();
        // There is no wait after start, so the destination must be rejected synchronously. The
        // empty request log below confirms that this comes before any network traffic.
        ASSERT_EQ(clip->state(), State::Finished) << destination.toStdString();
        ASSERT_TRUE(clip->error().has_value());
        EXPECT_EQ(clip->error()->type, ErrorType::DestinationUnavailable) << destination.toStdString();
    }
    EXPECT_TRUE(server.requests(QStringLiteral("/file.mp4")).isEmpty());
}

TEST_F(DownloaderHTTPTest, HostileTitlesStayInsideTheDestinationFolder)
{
    server.serveBytes(QStringLiteral("/file.mp4"), "payload", "video/mp4");
    // The titles cover parent references, an absolute path, a bare "..", separators within the
    // name, control characters and excessive length. The last one is 400 characters but 800 bytes
    // in UTF-8, above the 255-byte name limit of common file systems.
    const QString titles[] = {
        QStringLiteral("../../escaped"),
        QStringLiteral("/etc/passwd"),
        QStringLiteral(".."),
        QStringLiteral("a/../../b"),
        QStringLiteral("line\nbreak\x01"),
        QString(400, QChar(u'é')),
    };
    for (const QString& title : titles) {
        auto clip = downloader(QStringLiteral("/file.mp4"));
        ZRDownloader::Metadata metadata;
        metadata.title = title;
        clip->setMetadata(metadata);
        clip->start();
        ASSERT_TRUE(finishes(*clip));
        ASSERT_FALSE(clip->error().has_value()) << clip->error()->message.toStdString();
        const QFileInfo file(clip->fileURL().toLocalFile());
        EXPECT_EQ(file.absolutePath(), QDir(folder.path()).absolutePath()) << file.filePath().toStdString();
        EXPECT_FALSE(file.fileName().startsWith(QLatin1Char('.'))) << file.fileName().toStdString();
        EXPECT_EQ(contents(file.filePath()), "payload");
    }
    // All downloads share one folder, so six files mean that each title got a name of its own and
    // no partial file stayed behind.
    EXPECT_EQ(filesInFolder().size(), std::size(titles));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DownloaderHTTPTest, AServersFileNameStartingWithAColonStaysInsideTheDestinationFolder)
{
    // Qt reads a path that starts with ":" as a resource; such a name once made the download fail.
    server.serveBytes(QStringLiteral("/get"), "payload", "video/mp4");
    // The header holds two filename parameters. The first is unquoted and starts with a colon, the
    // second is quoted and doesn't; the leading colon expected below shows that the first one is
    // used.
    const QByteArray disposition = "att; filename=:fallabck.mp5\";*fiT;M#tt; filename=\"fallabck.mp5\";*fi";
    auto clip = downloader(QStringLiteral("/get"));
    clip->setServerHints(ZRHTTPTransferHeaders::fileNameFromContentDisposition(disposition), QStringLiteral("video/mp4"));
    clip->start();
    ASSERT_TRUE(finishes(*clip));
    ASSERT_FALSE(clip->error().has_value()) << clip->error()->message.toStdString();
    const QFileInfo file(clip->fileURL().toLocalFile());
    EXPECT_EQ(file.absolutePath(), QDir(folder.path()).absolutePath()) << file.filePath().toStdString();
    EXPECT_TRUE(file.fileName().startsWith(QLatin1Char(':'))) << file.fileName().toStdString();
    EXPECT_EQ(contents(file.filePath()), "payload");
}

TEST_F(DownloaderHTTPTest, AnExistingFileIsNeverOverwritten)
{
    server.serveBytes(QStringLiteral("/clip.mp4"), "new bytes", "video/mp4");
    auto first = downloader(QStringLiteral("/clip.mp4"));
    first->start();
    ASSERT_TRUE(finishes(*first));
    // Replacing the finished file's contents makes an overwrite visible, since both downloads
    // deliver the same bytes.
    QFile existing(first->fileURL().toLocalFile());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();

    auto second = downloader(QStringLiteral("/clip.mp4"));
    second->start();
    ASSERT_TRUE(finishes(*second));
    ASSERT_FALSE(second->error().has_value());
    EXPECT_NE(second->fileURL(), first->fileURL());
    EXPECT_EQ(contents(first->fileURL().toLocalFile()), "the user's own file");
    EXPECT_EQ(contents(second->fileURL().toLocalFile()), "new bytes");
}

} // namespace

namespace {

// A failure before the first byte leaves neither an empty partial file nor its state.
TEST_F(DownloaderHTTPTest, AFailureBeforeAnyByteLeavesNoFiles)
{
    LoopbackHttpServer::Route silentDrop;
    silentDrop.body = randomBytes(64 * 1024);
    silentDrop.dropAfterBytes = 0;
    // Every attempt is dropped before any byte of the body, so retries made by the downloader
    // itself can't succeed either.
    silentDrop.dropAlways = true;
    server.setRoute(QStringLiteral("/dropped.mp4"), silentDrop);
    LoopbackHttpServer::Route busy;
    busy.status = 503;
    busy.body = "busy";
    server.setRoute(QStringLiteral("/busy.mp4"), busy);
    for (const QString& path : { QStringLiteral("/dropped.mp4"), QStringLiteral("/busy.mp4") }) {
        auto failing = downloader(path);
        failing->start();
        // Allows 60 seconds instead of the default 20, leaving room for repeated attempts before
        // the download gives up.
        ASSERT_TRUE(finishes(*failing, 60000)) << path.toStdString();
        ASSERT_TRUE(failing->error().has_value()) << path.toStdString();
        EXPECT_TRUE(failing->error()->isRetryable()) << path.toStdString();
    }
    // Both errors are retryable, yet with no bytes received there is nothing to continue from, so
    // the folder must be empty.
    EXPECT_EQ(filesInFolder(), QStringList {});
}

} // namespace
