/*
 * Drives a ZRDownloadsController from adding downloads to finished files, against a local HTTP
 * server and a temporary download folder. The QueueControllerTest fixture builds server, history,
 * delegate and controller afresh for each test, while the settings are static and therefore set
 * again in SetUp. A typical test sets up routes and settings, hands downloads or links to the
 * controller, then lets the event loop run until a count, state or callback shows that the work is
 * done. Results are read from the delegate's event lines, the controller's counts, the files on
 * disk and the requests the server saw.
 */
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/transfer/ZRBandwidthThrottle.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsControllerDelegate.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;

// Writes every queue event as one line, e.g. "state 4 clip.mp4".
class RecordingDelegate : public ZRDownloadsControllerDelegate {
public:
    QStringList events;
    // Replaced, not extended, at each end of link processing, so it holds the failures of the
    // latest run alone.
    QList<ZRProcessedURL> failedLinks;
    // Tests wait for this to reach 1, so one that processes links several times has to set it back
    // to 0 before each run.
    int endings = 0;
    // Highest active count seen at a state change. It is sampled inside the callback because a
    // short overlap could be over before the test looks again.
    int mostDownloadingAtOnce = 0;
    ZRDownloadsController* controller = nullptr;

    static QString name(const ZRDownloader* downloader) { return downloader->url().fileName(); }

    void downloadsControllerDownloaderDidBegin(ZRDownloadsController*, ZRDownloader* d) override { events << QStringLiteral("begin ") + name(d); }
    void downloadsControllerDownloaderDidFinish(ZRDownloadsController*, ZRDownloader* d) override
    {
        events << QStringLiteral("finish ") + name(d);
    }
    // Metadata and progress reports are left out of the events: how many arrive depends on timing,
    // and the tests compare exact lists.
    void downloadsControllerDownloaderDidUpdateMetadata(ZRDownloadsController*, ZRDownloader*, const ZRDownloader::Metadata&) override {}
    void downloadsControllerDownloaderDidUpdateProgress(ZRDownloadsController*, ZRDownloader*, const ZRDownloader::Progress&) override {}
    void downloadsControllerDownloaderDidUpdateState(ZRDownloadsController* c, ZRDownloader* d, ZRDownloader::State state) override
    {
        // The number is the enum's integer value. Reordering State or inserting a value early in
        // it changes these strings and breaks the expected lists below.
        events << QStringLiteral("state %1 ").arg(int(state)) + name(d);
        mostDownloadingAtOnce = qMax(mostDownloadingAtOnce, c->numberOfActiveDownloaders());
    }
    void downloadsControllerDidAddDownloader(ZRDownloadsController* c, ZRDownloader* d) override
    {
        // Already listed when announced.
        events << (c->index(d) ? QStringLiteral("add ") : QStringLiteral("add-unlisted ")) + name(d);
    }
    void downloadsControllerDidRemoveDownloader(ZRDownloadsController* c, ZRDownloader* d) override
    {
        // The queue must have let go of the download before it announces the removal; if not, the
        // line reads "remove-listed" and no longer matches the expected "remove". The download
        // itself must still be alive here, as its URL is read for the name.
        events << (c->index(d) ? QStringLiteral("remove-listed ") : QStringLiteral("remove ")) + name(d);
    }
    void downloadsControllerWillStartProcessingLinks(ZRDownloadsController* c) override
    {
        // A bool is printed as 0 or 1, so "processing 1" shows that the flag was already set when
        // the callback came.
        events << QStringLiteral("processing %1").arg(c->isProcessingLinks());
    }
    void downloadsControllerDidEndProcessingLinks(ZRDownloadsController*, const QList<ZRProcessedURL>& failed) override
    {
        events << QStringLiteral("processed");
        failedLinks = failed;
        ++endings;
    }

    // Picks the lines that end in a space and the file name, then cuts off that last word: "state
    // 4 a.mp4" becomes "state 4" for a.mp4. File names containing spaces would not be split
    // correctly, so the routes avoid them.
    QStringList eventsFor(const QString& fileName) const
    {
        QStringList mine;
        for (const QString& event : events)
            if (event.endsWith(QLatin1Char(' ') + fileName))
                mine << event.section(QLatin1Char(' '), 0, -2);
        return mine;
    }
};

class QueueControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to listen before any test asks it for a URL. A failed ASSERT here also
        // keeps the test body from running.
        ASSERT_TRUE(server.listen());
        // Settings outlive a test, so the ones most tests rely on get a known value here. A test
        // that needs another value sets it in its own body, which runs after SetUp.
        ZREnginePreferences::areChunkedDownloadsEnabled.set(false);
        ZREnginePreferences::automaticallyStartsDownloads.set(true);
        ZREnginePreferences::maxNumberOfConcurrentDownloads.set(3);
        ZREnginePreferences::skipDuplicateDownloads.set(false);
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(folder.path()));
        controller = makeController();
    }

    // Each controller made here shares one queue file, history and delegate. A second one
    // therefore stands for the next session of the program and can restore what the first one
    // saved.
    std::unique_ptr<ZRDownloadsController> makeController()
    {
        auto made = std::make_unique<ZRDownloadsController>(
            ZRDownloadsController::Dependencies { queueFile(), &history, nullptr });
        made->setDelegate(&delegate);
        return made;
    }

    QString queueFile() const { return TestEnvironment::current().dataHome() + QStringLiteral("/queue-test.json"); }

    // The rate decides how long a download stays under way: body size divided by bytesPerSecond.
    // Tests pick both so that a download is still running when they look at it.
    void serveSlowly(const QString& path, const QByteArray& body, qint64 bytesPerSecond)
    {
        LoopbackHttpServer::Route route;
        route.body = body;
        route.contentType = "video/mp4";
        route.bytesPerSecond = bytesPerSecond;
        server.setRoute(path, route);
    }

    // Returns a bare pointer that the tests hand to the controller and do not delete themselves.
    ZRDownloader* direct(const QString& path) { return new HTTPDirectDownloader(server.url(path), ZRDownloadQualities::empty()); }

    // Runs the event loop until the finished count equals the queue length. Failed downloads count
    // as finished too, so callers check error() separately. An empty queue satisfies it at once,
    // with 0 equal to 0.
    bool allFinished(int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return controller->numberOfFinishedDownloaders() == controller->numberOfDownloaders(); }, timeoutMs);
    }

    LoopbackHttpServer server;
    QTemporaryDir folder;
    ZRCompletedDownloadsController history { TestEnvironment::current().dataHome() + QStringLiteral("/history-test.sqlite") };
    RecordingDelegate delegate;
    // Declared last so that it is destroyed first: it was given pointers to history and delegate,
    // and its downloads use the server and the folder, all of which must still exist at that
    // moment.
    std::unique_ptr<ZRDownloadsController> controller;
};

TEST_F(QueueControllerTest, ReportsOneDownloadsEventsInOrder)
{
    server.serveBytes(QStringLiteral("/a.mp4"), QByteArray(50000, 'a'), "video/mp4");
    ZRDownloader* a = direct(QStringLiteral("/a.mp4"));
    controller->addDownloaders({ a });
    ASSERT_TRUE(allFinished());
    ASSERT_FALSE(a->error().has_value());
    EXPECT_DOUBLE_EQ(controller->progressValue(), 1.0);
    controller->removeDownloaders({ a });
    EXPECT_EQ(controller->numberOfDownloaders(), 0);

    // Each state change is reported before the event that goes with it: state 4 before begin,
    // state 6 before finish. Comparing the whole list also catches a callback that comes twice.
    EXPECT_EQ(delegate.eventsFor(QStringLiteral("a.mp4")),
        (QStringList { QStringLiteral("add"), QStringLiteral("state 4"), QStringLiteral("begin"), QStringLiteral("state 6"),
            QStringLiteral("finish"), QStringLiteral("remove") }));
}

// Five downloads compete for two slots. The limit is set before they are added, because adding
// them already starts the first ones.
TEST_F(QueueControllerTest, NeverRunsMoreThanTheConcurrencyLimit)
{
    ZREnginePreferences::maxNumberOfConcurrentDownloads.set(2);
    QList<ZRDownloader*> downloads;
    for (int i = 0; i < 5; ++i) {
        const QString path = QStringLiteral("/clip%1.mp4").arg(i);
        // 120 KiB at 400 KiB per second takes about 0.3 seconds, long enough for downloads to
        // overlap and for a third one running at once to show up in the count.
        serveSlowly(path, QByteArray(120 * 1024, char('a' + i)), 400 * 1024);
        downloads << direct(path);
    }
    controller->addDownloaders(downloads);
    ASSERT_TRUE(allFinished(30000));
    // Equality checks both sides: 3 would break the limit, while 1 would mean that the downloads
    // ran one after another and the limit was never put to the test.
    EXPECT_EQ(delegate.mostDownloadingAtOnce, 2);
    EXPECT_EQ(controller->numberOfFailedDownloaders(), 0);
    // Started in queue order.
    QStringList begins = delegate.events.filter(QStringLiteral("begin "));
    EXPECT_EQ(begins.first(), QStringLiteral("begin clip0.mp4"));
    EXPECT_EQ(begins.last(), QStringLiteral("begin clip4.mp4"));
}

TEST_F(QueueControllerTest, WaitsForStartDownloadsWhenNotStartingByItself)
{
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    server.serveBytes(QStringLiteral("/b.mp4"), "bytes", "video/mp4");
    ZRDownloader* b = direct(QStringLiteral("/b.mp4"));
    controller->addDownloaders({ b });
    // Lets the event loop run for a while, so that an unwanted start would have time to happen.
    // Checking right after the add could miss a start that is merely scheduled.
    QTest::qWait(200);
    EXPECT_EQ(b->state(), State::WaitingToStart);
    controller->startDownloads();
    ASSERT_TRUE(allFinished());
    EXPECT_FALSE(b->error().has_value());
}

TEST_F(QueueControllerTest, ProcessedLinksJoinInOrderAndUnrecognisedOnesAreReported)
{
    server.serveBytes(QStringLiteral("/direct.mp4"), "direct", "video/mp4");
    server.serveBytes(QStringLiteral("/stream"), "served as video", "video/webm");
    server.serveBytes(QStringLiteral("/page"), "<html></html>", "text/html");
    // The order matters, as the results are compared by position: a page, a video known only by
    // its content type, a video known by its name, an address without a route, and a link that is
    // not a web link.
    const QList<QUrl> links { server.url(QStringLiteral("/page")), server.url(QStringLiteral("/stream")),
        server.url(QStringLiteral("/direct.mp4")), server.url(QStringLiteral("/missing")), QUrl(QStringLiteral("file:///etc/passwd")) };
    // Keeps the recorded events down to processing and adding; started downloads would mix their
    // own state lines into the list compared below.
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    const QUrl destination = QUrl::fromLocalFile(folder.filePath(QStringLiteral("custom")));
    controller->processLinks(links, destination, ZRDownloader::PostProcessingOption::AudioOnly);
    // processLinks returns before the links are settled, so the flag must be up now and the result
    // is awaited through the delegate.
    EXPECT_TRUE(controller->isProcessingLinks());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.endings == 1; }, 10000));
    EXPECT_FALSE(controller->isProcessingLinks());

    // A page joins the queue and reads its media while it is prepared.
    const QStringList expected { QStringLiteral("processing 1"), QStringLiteral("add page"), QStringLiteral("state 0 page"),
        QStringLiteral("add stream"), QStringLiteral("add direct.mp4"), QStringLiteral("processed") };
    EXPECT_EQ(delegate.events, expected);
    QList<QUrl> failed;
    for (const ZRProcessedURL& link : delegate.failedLinks)
        failed << link.url;
    // Failures come back in the order of the input, here the fourth and fifth link, and neither of
    // them got an "add" line above.
    EXPECT_EQ(failed, (QList<QUrl> { links[3], links[4] }));
    // A link recognised by its name needs no question to the server.
    EXPECT_TRUE(server.requests(QStringLiteral("/direct.mp4")).isEmpty());
    // The destination and the option were passed once for the whole batch and must reach each
    // download that joined, whichever way its link was recognised.
    for (ZRDownloader* downloader : controller->downloaders()) {
        EXPECT_EQ(downloader->customDestinationFolderURL(), destination);
        EXPECT_EQ(downloader->postprocessingOption(), ZRDownloader::PostProcessingOption::AudioOnly);
    }
}

TEST_F(QueueControllerTest, PlainFilesAreTitledAfterTheServersNameOrTheirLink)
{
    server.serveBytes(QStringLiteral("/clip.mp4"), "clip", "video/mp4");
    LoopbackHttpServer::Route named;
    named.body = "named";
    named.contentType = "video/mp4";
    // The path /download says nothing about the content, so the expected title can only come from
    // this header. The extension is dropped: "Holiday 2026.mp4" gives "Holiday 2026", just as
    // /clip.mp4 gives "clip".
    named.headers = { { "Content-Disposition", "attachment; filename=\"Holiday 2026.mp4\"" } };
    server.setRoute(QStringLiteral("/download"), named);
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    controller->processLinks({ server.url(QStringLiteral("/clip.mp4")), server.url(QStringLiteral("/download")) }, std::nullopt,
        ZRDownloader::PostProcessingOption::AsSetInSettings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.endings == 1; }, 10000));
    ASSERT_EQ(controller->downloaders().size(), 2);
    EXPECT_EQ(controller->downloaders()[0]->metadata().title, QStringLiteral("clip"));
    EXPECT_EQ(controller->downloaders()[1]->metadata().title, QStringLiteral("Holiday 2026"));
}

TEST_F(QueueControllerTest, SkipsLinksDownloadedBeforeOnlyWhenAsked)
{
    server.serveBytes(QStringLiteral("/seen.mp4"), "seen", "video/mp4");
    const QUrl seen = server.url(QStringLiteral("/seen.mp4"));
    ZRCompletedDownloadRecord record;
    record.url = seen;
    record.title = QStringLiteral("Seen");
    // The record is added after SetUp made the controller, so a copy of the history taken at
    // construction would miss it.
    ASSERT_TRUE(history.addRecord(record).has_value());
    ZREnginePreferences::automaticallyStartsDownloads.set(false);

    // The order of the two rounds matters. Skipping comes first and must leave the queue at 0; the
    // second round then brings it to 1. The other way round, the first link would still be queued
    // when 0 is expected.
    for (const bool skip : { true, false }) {
        ZREnginePreferences::skipDuplicateDownloads.set(skip);
        delegate.endings = 0;
        controller->processLinks({ seen }, std::nullopt, ZRDownloader::PostProcessingOption::AsSetInSettings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.endings == 1; }, 5000));
        // A skipped duplicate is not a failure and must not be reported as one.
        EXPECT_TRUE(delegate.failedLinks.isEmpty());
        EXPECT_EQ(controller->numberOfDownloaders(), skip ? 0 : 1) << skip;
    }
}

TEST_F(QueueControllerTest, UnfinishedDownloadsSurviveANewControllerAndContinue)
{
    const QByteArray body(500 * 1024, 'q');
    // 500 KiB at 300 KiB per second takes about 1.7 seconds, which leaves time to pause once 32
    // KiB have reached the disk.
    serveSlowly(QStringLiteral("/long.mp4"), body, 300 * 1024);
    server.serveBytes(QStringLiteral("/done.mp4"), "done", "video/mp4");
    // This one finishes before the save. The restored queue must hold one download, not two, since
    // finished ones are not carried over.
    ZRDownloader* done = direct(QStringLiteral("/done.mp4"));
    controller->addDownloaders({ done });
    ASSERT_TRUE(allFinished());

    auto* longOne = static_cast<HTTPDirectDownloader*>(direct(QStringLiteral("/long.mp4")));
    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("Long one");
    longOne->setMetadata(metadata);
    // Not the default, so the saved form must carry it; no conversion, since the bytes are no real video.
    longOne->setPostprocessingOption(ZRDownloader::PostProcessingOption::None);
    controller->addDownloaders({ longOne });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(longOne->partialFilePath()).size() > 32 * 1024; }, 10000));
    longOne->pause();
    // Both values are copied while the first controller still exists; after the reset longOne is
    // not touched again.
    const QString uuid = longOne->uuid();
    const QString partial = longOne->partialFilePath();
    ASSERT_TRUE(controller->saveUnfinishedDownloads());
    // The old controller is gone before the new one is made, as between two sessions. Its end must
    // not delete the partial file, or there would be nothing to continue from.
    controller.reset();
    ASSERT_TRUE(QFile::exists(partial));

    // Forgets the requests of the first session, so that the first one listed at the end is the
    // one sent after resume.
    server.clearRequests();
    controller = makeController();
    delegate.events.clear();
    controller->restorePreviousSessionOrResetQueue();
    ASSERT_EQ(controller->numberOfDownloaders(), 1);
    ZRDownloader* restored = controller->downloaders().first();
    // Restoring announces the download and nothing else: it comes back paused and does not start
    // by itself, even though automatic starts are on.
    EXPECT_EQ(delegate.events, QStringList { QStringLiteral("add long.mp4") });
    EXPECT_EQ(restored->uuid(), uuid);
    EXPECT_EQ(restored->url(), server.url(QStringLiteral("/long.mp4")));
    EXPECT_EQ(restored->metadata().title, QStringLiteral("Long one"));
    EXPECT_EQ(restored->postprocessingOption(), ZRDownloader::PostProcessingOption::None);
    EXPECT_EQ(restored->state(), State::Paused);

    restored->resume();
    ASSERT_TRUE(allFinished());
    ASSERT_FALSE(restored->error().has_value()) << restored->error()->message.toStdString();
    QFile file(restored->fileURL().toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the whole file shows that the two parts were joined at the right place: bytes
    // fetched twice would make it longer than 500 KiB, a gap shorter.
    EXPECT_EQ(file.readAll(), body);
    ASSERT_FALSE(server.requests(QStringLiteral("/long.mp4")).isEmpty());
    EXPECT_FALSE(server.requests(QStringLiteral("/long.mp4")).first().header("Range").startsWith("bytes=0-"));
}

TEST_F(QueueControllerTest, ADamagedQueueFileIsMovedAsideAndTheQueueStartsEmpty)
{
    QFile damaged(queueFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // JSON that breaks off in the middle of an entry, as after an interrupted write. The
    // controller already exists at this point, so it is the restore call that has to cope with it.
    damaged.write("{\"downloads\": [ {\"class\": ");
    damaged.close();

    ZRLogCapture log;
    controller->restorePreviousSessionOrResetQueue();
    EXPECT_EQ(controller->numberOfDownloaders(), 0);
    EXPECT_FALSE(QFile::exists(queueFile()));
    // The name gets a suffix that varies, hence the wildcard. Exactly one match means that the
    // damaged file was kept under a new name and not deleted.
    const QStringList aside = QDir(QFileInfo(queueFile()).absolutePath()).entryList({ QStringLiteral("queue-test.json.damaged-*") });
    EXPECT_EQ(aside.size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("damaged")));
}

TEST_F(QueueControllerTest, ResetOnLoadDropsTheSavedQueue)
{
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    controller->addDownloaders({ direct(QStringLiteral("/x.mp4")) });
    ASSERT_TRUE(controller->saveUnfinishedDownloads());
    // The new controller is built before the assignment destroys the old one; the restore below
    // runs when only the new one is left.
    controller = makeController();
    ZRDownloadsController::resetQueueOnLoad = true;
    controller->restorePreviousSessionOrResetQueue();
    // The flag is static and would empty the queue of later tests too. It is put back before the
    // checks, with no ASSERT in between that could leave the test early.
    ZRDownloadsController::resetQueueOnLoad = false;
    EXPECT_EQ(controller->numberOfDownloaders(), 0);
    EXPECT_FALSE(QFile::exists(queueFile()));
}

TEST_F(QueueControllerTest, ADestroyedDelegateIsNoLongerCalled)
{
    server.serveBytes(QStringLiteral("/c.mp4"), "c", "video/mp4");
    {
        RecordingDelegate shortLived;
        controller->setDelegate(&shortLived);
        EXPECT_EQ(controller->delegate(), &shortLived);
    }
    // The end of the block destroyed the delegate, and the controller must notice that by itself,
    // as nobody called setDelegate again. The download that follows produces events with no one to
    // receive them.
    EXPECT_EQ(controller->delegate(), nullptr);
    controller->addDownloaders({ direct(QStringLiteral("/c.mp4")) });
    EXPECT_TRUE(allFinished());
}

TEST_F(QueueControllerTest, RetryAllRestartsOnlyTheFailedDownloads)
{
    LoopbackHttpServer::Route failing;
    // Status 503 must be classed as a retryable failure. The download still ends up finished,
    // which is why allFinished returns true with an error set.
    failing.status = 503;
    server.setRoute(QStringLiteral("/flaky.mp4"), failing);
    server.serveBytes(QStringLiteral("/fine.mp4"), "fine", "video/mp4");
    ZRDownloader* flaky = direct(QStringLiteral("/flaky.mp4"));
    ZRDownloader* fine = direct(QStringLiteral("/fine.mp4"));
    controller->addDownloaders({ flaky, fine });
    ASSERT_TRUE(allFinished());
    ASSERT_TRUE(flaky->error().has_value());
    EXPECT_EQ(flaky->error()->type, ZRError::ErrorType::RetryableFailure);
    const QUrl firstFile = fine->fileURL();

    server.serveBytes(QStringLiteral("/flaky.mp4"), "recovered", "video/mp4");
    // Must take the failed download out of its finished state before it returns. Otherwise the
    // next wait would succeed at once and the old error would still be there.
    controller->retryAll();
    ASSERT_TRUE(allFinished());
    EXPECT_FALSE(flaky->error().has_value());
    EXPECT_EQ(fine->fileURL(), firstFile);
    // One request in total shows that the download that had succeeded was not fetched a second
    // time.
    EXPECT_EQ(server.requests(QStringLiteral("/fine.mp4")).size(), 1);
}

TEST_F(QueueControllerTest, TheThrottleSettingReachesTheSharedThrottle)
{
    ZREnginePreferences::downloadThrottle.set(64 * 1024);
    // Checked with no event loop in between, so the setting has to reach the throttle within the
    // set call. No value means no limit.
    EXPECT_EQ(ZRBandwidthThrottle::shared().limit(), 64 * 1024);
    ZREnginePreferences::downloadThrottle.set(std::nullopt);
    EXPECT_FALSE(ZRBandwidthThrottle::shared().limit().has_value());
}

TEST_F(QueueControllerTest, TheQueueIsSavedSoonAfterItChangesWithoutBeingAsked)
{
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    ZRDownloader* waiting = direct(QStringLiteral("/later.mp4"));
    controller->addDownloaders({ waiting });
    // Nothing here calls saveUnfinishedDownloads; the file has to appear from the change alone.
    // The wait also gives a delayed save the event loop it needs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(queueFile()); }, 5000));
    QFile saved(queueFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(waiting->uuid().toUtf8()));
}

} // namespace

TEST_F(QueueControllerTest, PauseAllLeavesNothingRunningAndTheWaitingOnesWaiting)
{
    QList<ZRDownloader*> downloads;
    for (int i = 0; i < 5; ++i) {
        const QString path = QStringLiteral("/long%1.mp4").arg(i);
        // 4 MiB at 64 KiB per second would take 64 seconds, so none can finish during the test and
        // free a slot in a way that has nothing to do with pausing.
        serveSlowly(path, QByteArray(4 * 1024 * 1024, char('a' + i)), 64 * 1024);
        downloads << direct(path);
    }
    controller->addDownloaders(downloads);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->numberOfActiveDownloaders() == 3; }, 10000));
    // SetUp allows three at once, so five downloads split into three active and two waiting.
    ASSERT_EQ(controller->numberOfWaitingDownloaders(), 2);

    controller->pauseAllDownloaders();
    // Freed slots are filled a moment after the pauses are reported; give them that moment.
    QTest::qWait(500);
    EXPECT_EQ(controller->numberOfActiveDownloaders(), 0);
    QList<State> states;
    for (ZRDownloader* download : downloads)
        states << download->state();
    // The last two must not have moved into the slots freed by pausing the first three.
    EXPECT_EQ(states, (QList<State> { State::Paused, State::Paused, State::Paused, State::WaitingToStart, State::WaitingToStart }));

    // Starting again fills the slots, first the waiting ones in queue order.
    controller->startDownloads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->numberOfActiveDownloaders() > 0; }, 5000));
    EXPECT_EQ(downloads[3]->state(), State::Downloading);
}

namespace {

// What the kept index and counts must agree with: the queue as it stands.
void expectIndexAndCountsMatchTheQueue(const ZRDownloadsController& controller, const QList<ZRDownloader*>& gone)
{
    // Everything below is recomputed from this list by a plain walk and compared with what the
    // controller reports, so a count that was not updated on some path shows up as a difference.
    const QList<ZRDownloader*> queue = controller.downloaders();
    for (qsizetype i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(controller.index(queue.at(i)), std::optional<qsizetype>(i));
        EXPECT_EQ(controller.downloader(queue.at(i)->uuid()), queue.at(i));
    }
    // Removed downloads serve only as keys for the lookup and are not dereferenced.
    for (const ZRDownloader* removed : gone)
        EXPECT_FALSE(controller.index(removed).has_value());
    const auto count = [&](auto predicate) { return int(std::count_if(queue.begin(), queue.end(), predicate)); };
    EXPECT_EQ(controller.numberOfWaitingDownloaders(), count([](auto* x) { return x->state() == State::WaitingToStart; }));
    EXPECT_EQ(controller.numberOfRunningDownloaders(), count([](auto* x) { return x->isRunning(); }));
    EXPECT_EQ(controller.numberOfActiveDownloaders(),
        count([](auto* x) { return x->state() == State::Downloading || x->state() == State::Postprocessing; }));
    EXPECT_EQ(controller.numberOfFinishedDownloaders(), count([](auto* x) { return x->state() == State::Finished; }));
    EXPECT_EQ(controller.numberOfFailedDownloaders(),
        count([](auto* x) { return x->state() == State::Finished && x->error().has_value(); }));
    // A finished download counts 1 even if it failed, one in or before preparation counts 0, and
    // the others count their own fraction. With one finished, one at 0.5 and one preparing, the
    // value is 1.5 / 3 = 0.5.
    double sum = 0;
    for (const ZRDownloader* x : queue)
        sum += x->state() == State::Finished ? 1.0 : x->state() == State::Preparing || x->state() == State::QueuedForPreparation ? 0.0 : x->progress().fraction;
    // An empty queue reports 0, which also avoids dividing by zero. The tolerance allows for a sum
    // built up in another order.
    EXPECT_NEAR(controller.progressValue(), queue.isEmpty() ? 0.0 : sum / double(queue.size()), 1e-9);
}

TEST_F(QueueControllerTest, IndexAndCountsStayRightThroughAddsRemovalsAndStateChanges)
{
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    // 400 KiB at 100 KiB per second takes four seconds, so downloads are still part way through
    // when the counts are compared.
    for (int i = 0; i < 10; ++i)
        serveSlowly(QStringLiteral("/q%1.mp4").arg(i), QByteArray(400 * 1024, 'q'), 100 * 1024);
    QList<ZRDownloader*> added;
    for (int i = 0; i < 10; ++i)
        added << direct(QStringLiteral("/q%1.mp4").arg(i));
    controller->addDownloaders(added);
    // Adding one already queued changes nothing.
    controller->addDownloaders({ added.at(3) });
    expectIndexAndCountsMatchTheQueue(*controller, {});

    // Takes out the first, two neighbours and the last in one call, so the remaining ones move up
    // by different amounts: q1 goes from position 1 to 0, q6 from 6 to 3.
    const QList<ZRDownloader*> gone { added.at(0), added.at(4), added.at(5), added.at(9) };
    controller->removeDownloaders(gone);
    expectIndexAndCountsMatchTheQueue(*controller, gone);
    EXPECT_EQ(controller->numberOfDownloaders(), 6);

    controller->addDownloaders({ direct(QStringLiteral("/q0.mp4")) });
    ZREnginePreferences::maxNumberOfConcurrentDownloads.set(2);
    controller->startDownloads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->numberOfActiveDownloaders() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->progressValue() > 0; }, 5000));
    expectIndexAndCountsMatchTheQueue(*controller, gone);
    // The stop and the removal are followed by the check without running the event loop, so index
    // and counts must be right when the calls return and not only some time later.
    controller->downloaders().at(0)->stop();
    controller->removeDownloaders({ controller->downloaders().at(2) });
    expectIndexAndCountsMatchTheQueue(*controller, gone);
    controller->pauseAllDownloaders();
    expectIndexAndCountsMatchTheQueue(*controller, gone);
}

TEST_F(QueueControllerTest, RemovingAStoppedDownloadLeavesNoFileBehind)
{
    // 2 << 20 is 2 MiB, about ten seconds at this rate, so the download is stopped well before its
    // end.
    serveSlowly(QStringLiteral("/left.mp4"), QByteArray(2 << 20, 'l'), 200 * 1024);
    ZRDownloader* left = direct(QStringLiteral("/left.mp4"));
    controller->addDownloaders({ left });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(left->partialFilePath()).size() > 0; }, 10000));
    left->stop();
    // Stopping alone keeps the partial file and its .state companion; removing the download from
    // the queue is what deletes them.
    ASSERT_TRUE(QFile::exists(left->partialFilePath()));
    ASSERT_TRUE(QFile::exists(left->partialFilePath() + QStringLiteral(".state")));
    controller->removeDownloaders({ left });
    // Hidden files are listed as well, because a leftover whose name starts with a dot would
    // otherwise go unnoticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {});
}

} // namespace

namespace {
// A download that needs a preparation of a tenth of a second and never downloads; it only records when its preparation began.
class PreparedLater : public ZRDownloader {
public:
    PreparedLater(const QUrl& url, const QElapsedTimer& clock)
        : ZRDownloader(url, ZRDownloadQualities::empty())
        , m_clock(clock)
    {
    }
    QString downloaderClassName() const override { return QStringLiteral("PreparedLater"); }
    bool needsPreparation() const override { return !m_prepared; }
    // Empty until the queue lets the preparation begin, so it may be read only once the download
    // has got past that point.
    std::optional<qint64> preparationBegan;

protected:
    // Returns at once and reports the end from a timer. The flag is set before preparationFinished
    // so that needsPreparation already answers false when the base class goes on. With this as the
    // context, the timer does nothing if the download is deleted first.
    void prepareDownload(const std::optional<ZRVideoQuality>&) override
    {
        preparationBegan = m_clock.elapsed();
        QTimer::singleShot(100, this, [this] {
            m_prepared = true;
            preparationFinished();
        });
    }
    void beginTransfer() override {}
    void suspendTransfer() override {}

private:
    // Held by reference and shared by the downloads of one test, so that their times can be
    // compared; the clock has to live until the preparation has begun.
    const QElapsedTimer& m_clock;
    bool m_prepared = false;
};
} // namespace

TEST_F(QueueControllerTest, ADelayBetweenDownloadsHoldsBackEveryStartAfterTheFirstOnes)
{
    ZREnginePreferences::maxNumberOfConcurrentDownloads.set(2);
    ZREnginePreferences::delayBetweenDownloads.set(1);
    QElapsedTimer clock;
    clock.start();
    QList<ZRDownloader*> downloads;
    QList<qint64> begins;
    for (int i = 0; i < 4; ++i) {
        const QString path = QStringLiteral("/d%1.mp4").arg(i);
        // 1000 bytes are served quickly, so slots free up almost at once and the delay is what
        // holds back the third and fourth start.
        server.serveBytes(path, QByteArray(1000, char('a' + i)), "video/mp4");
        downloads << direct(path);
        // Times are stored in the order of the starts, so begins.at(2) is the third start,
        // whichever download it was.
        QObject::connect(downloads.last(), &ZRDownloader::didBegin, [&] { begins << clock.elapsed(); });
    }
    controller->addDownloaders(downloads);
    ASSERT_TRUE(allFinished(20000));
    ASSERT_EQ(begins.size(), 4);
    EXPECT_LT(begins.at(1) - begins.at(0), 500) << "the first ones of the queue start together";
    // The delay is 1000 ms; the 10 ms below that allow for timer rounding.
    EXPECT_GE(begins.at(2) - begins.at(1), 990);
    EXPECT_GE(begins.at(3) - begins.at(2), 990);
}

TEST_F(QueueControllerTest, ADelayBetweenPreparationsPreparesOneLinkAfterTheOtherAndQueuesTheRest)
{
    // Pairs of the delay in seconds and the smallest gap in milliseconds. A delay of 0 still
    // prepares one link after the other, so the gap is at least the 100 ms one preparation takes;
    // only an unset delay lifts that rule.
    const QList<std::pair<qint64, qint64>> delays { { 1, 990 }, { 0, 100 } };
    for (const auto& [seconds, leastGapMs] : delays) {
        ZREnginePreferences::delayBetweenPreparations.set(seconds);
        QElapsedTimer clock;
        clock.start();
        auto* first = new PreparedLater(QUrl(QStringLiteral("https://example.com/first")), clock);
        auto* second = new PreparedLater(QUrl(QStringLiteral("https://example.com/second")), clock);
        // Automatic starts are on from SetUp, yet the wait below looks for a download resting in
        // WaitingToStart, so both are marked Manual.
        first->setPriority(ZRDownloader::Priority::Manual);
        second->setPriority(ZRDownloader::Priority::Manual);
        controller->addDownloaders({ first, second });
        // Read straight after the add: the first is already preparing while the second stands in
        // line, before any timer could have fired.
        EXPECT_EQ(first->state(), State::Preparing) << seconds;
        EXPECT_EQ(second->state(), State::QueuedForPreparation) << seconds;
        ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == State::WaitingToStart; }, 10000)) << seconds;
        EXPECT_GE(*second->preparationBegan - *first->preparationBegan, leastGapMs) << seconds;
        controller->removeDownloaders({ first, second });
    }
    ZREnginePreferences::delayBetweenPreparations.set(std::nullopt);
    QElapsedTimer clock;
    clock.start();
    auto* third = new PreparedLater(QUrl(QStringLiteral("https://example.com/third")), clock);
    third->setPriority(ZRDownloader::Priority::Manual);
    controller->addDownloaders({ third });
    EXPECT_EQ(third->state(), State::Preparing) << "without a delay every link is prepared at once";
}

// A new limit reaches a download under way: within about a second it receives little more than
// the limit allows, where before it ran at the server's pace. Margins are wide, so a busy
// machine can only make the download slower, never fail the test.
TEST_F(QueueControllerTest, ARunningDownloadSlowsDownSoonAfterANewSpeedLimit)
{
    constexpr qint64 serverRate = 4 * 1024 * 1024;
    static constexpr qint64 limit = 128 * 1024;
    LoopbackHttpServer::Route large;
    // 48 MiB at 4 MiB per second lasts about twelve seconds, so the download is still under way
    // after the roughly three seconds of measuring.
    large.body = QByteArray(48 * 1024 * 1024, 'v');
    large.contentType = "video/mp4";
    large.bytesPerSecond = serverRate;
    server.setRoute(QStringLiteral("/large.mp4"), large);
    ZREnginePreferences::downloadThrottle.set(std::nullopt);
    ZRDownloader* download = direct(QStringLiteral("/large.mp4"));
    controller->addDownloaders({ download });
    const auto received = [download] { return download->sizeInformation().received; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return received() > 2 * 1024 * 1024; }, 20000)) << "the download never got under way";

    ZRPreferences::shared().perform([] { ZREnginePreferences::downloadThrottle.set(limit); });
    // Leaves a second for the new limit to take hold and for data already on its way to arrive, so
    // that neither is counted in the measurement.
    QTest::qWait(1000);
    const qint64 before = received();
    QTest::qWait(2000);
    const qint64 during = received() - before;
    EXPECT_TRUE(download->isRunning());
    // Two seconds at 128 KiB per second make 256 KiB, and four times that, 1 MiB, is still
    // accepted. At the server's own rate it would be about 8 MiB, so the two cases cannot be
    // confused.
    EXPECT_LT(during, 4 * 2 * limit) << "unthrottled it would have received about " << 2 * serverRate;
    EXPECT_GT(during, 0) << "a limit slows a download, it does not stop it";

    // The throttle is shared by the whole process, so a limit left in place would slow down the
    // tests that follow.
    ZREnginePreferences::downloadThrottle.set(std::nullopt);
    controller->removeDownloaders({ download });
}
