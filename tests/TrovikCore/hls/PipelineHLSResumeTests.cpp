/*
 * Breaks HLS downloads off, by pause, by stop date or by a damaged partial file, and compares what
 * ends up on disk with the segments the loopback server offered. Streams are made under media and
 * served by server, whose request log shows which segments were fetched again. A new ZRDownloader
 * is prepared before it is started, and the waits run the event loop that the downloads need to
 * advance.
 */
#include "PipelineTestSupport.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/hls/ZRHLSSegmentDownloader.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/page/ZRPageDownloader.h"

#include <QTemporaryDir>

using namespace PipelineTestSupport;
using State = ZRDownloader::State;

namespace {

class PipelineHLSResumeTest : public MediaServerTest {
protected:
    void SetUp() override
    {
        // The base goes first, so nothing it sets up can replace the preference set after it.
        MediaServerTest::SetUp();
        ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
    }

    // A stream whose playlist never ends, served as /<name>/index.m3u8.
    void makeLiveStream(const QString& name)
    {
        makeHLSStream(tools, server, media.filePath(name), name, QStringLiteral("64x48"));
        QByteArray playlist = contents(media.filePath(name + QStringLiteral("/index.m3u8")));
        // Without the end tag a player must expect more segments and keep reloading the playlist;
        // the VOD type promises a list that never changes, so it goes too. The edited text then
        // takes over the playlist's route, while the segments stay as makeHLSStream served them.
        playlist.replace("#EXT-X-ENDLIST\n", "");
        playlist.replace("#EXT-X-PLAYLIST-TYPE:VOD\n", "");
        server.serveBytes(QStringLiteral("/%1/index.m3u8").arg(name), playlist, "application/vnd.apple.mpegurl");
    }

    // Only WaitingToStart counts: a downloader that ends up in another state uses up the ten
    // seconds and gives false.
    static bool prepares(ZRDownloader& downloader)
    {
        downloader.prepare();
        return QTest::qWaitFor([&] { return downloader.state() == State::WaitingToStart; }, 10000);
    }

};

} // namespace

TEST_F(PipelineHLSResumeTest, APausedStreamContinuesWithTheSegmentsItHasEvenInALaterSession)
{
    makeHLSStream(tools, server, media.filePath(QStringLiteral("vod")), QStringLiteral("vod"), QStringLiteral("64x48"), {}, 3);
    const QString seg3 = media.filePath(QStringLiteral("vod/seg3.ts"));
    LoopbackHttpServer::Route slow;
    slow.filePath = seg3;
    slow.contentType = "video/mp2t";
    // Only the fourth segment is slowed, to 1000 bytes a second, so its transfer is still going
    // when the pause comes.
    slow.bytesPerSecond = 1000;
    server.setRoute(QStringLiteral("/vod/seg3.ts"), slow);
    // One segment at a time, so the first three are joined when the fourth is asked for.
    ZREnginePreferences::maximumNumberOfConnectionsPerDownload.set(1);
    // The output stays the plain join of the segments, which is what makes the byte comparison at
    // the end possible.
    ZREnginePreferences::disableHLSAndDASHPostprocessing.set(true);

    auto downloader = std::make_unique<ZRHLSDownloader>(server.url(QStringLiteral("/vod/index.m3u8")), ZRDownloadQualities::empty());
    ASSERT_TRUE(prepares(*downloader));
    downloader->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/vod/seg3.ts")).isEmpty(); }, 10000));
    downloader->pause();
    ASSERT_EQ(downloader->state(), State::Paused);
    // The JSON is all that passes to the later session; the first downloader is destroyed before
    // the second exists, so the two never share the partial file.
    const QJsonObject saved = downloader->toJson();
    downloader.reset();

    server.serveFile(QStringLiteral("/vod/seg3.ts"), seg3, "video/mp2t");
    std::unique_ptr<ZRDownloader> restored(ZRDownloader::fromJson(saved));
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->state(), State::Paused);
    restored->resume();
    ASSERT_TRUE(finishes(*restored));
    ASSERT_FALSE(restored->error().has_value()) << restored->error()->message.toStdString();

    QByteArray expected;
    int segments = 0;
    for (; QFile::exists(media.filePath(QStringLiteral("vod/seg%1.ts").arg(segments))); ++segments)
        expected += contents(media.filePath(QStringLiteral("vod/seg%1.ts").arg(segments)));
    // At least seg0 to seg4 must exist: the pause falls in seg3, and something has to be left that
    // the first session had not yet asked for.
    ASSERT_GT(segments, 4);
    EXPECT_EQ(contents(restored->fileURL().toLocalFile()), expected) << "every segment once, in order";
    // The request log spans both sessions, so one request means the resumed download didn't fetch
    // the segment again. seg3 is left out because its first transfer was cut off.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(server.requests(QStringLiteral("/vod/seg%1.ts").arg(index)).size(), 1) << "segment " << index;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(PipelineHLSResumeTest, TheStopDateEndsALiveRecordingSuccessfullyAtThatTime)
{
    makeLiveStream(QStringLiteral("live"));
    server.serveBytes(QStringLiteral("/page"), "<html><body><video src=\"/live/index.m3u8\"></video></body></html>", "text/html");
    struct Case {
        const char* name;
        std::function<ZRDownloader*()> make;
        bool dateSetWhileRecording;
    };
    const QList<Case> cases {
        { "stream, date set before", [&] { return new ZRHLSDownloader(server.url(QStringLiteral("/live/index.m3u8")), ZRDownloadQualities::empty()); }, false },
        { "page, date set while recording", [&] { return new ZRPageDownloader(server.url(QStringLiteral("/page")), ZRDownloadQualities::empty()); }, true },
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZRDownloader> downloader(c.make());
        ASSERT_TRUE(prepares(*downloader)) << c.name;
        // A far date first: only the date set below may end the recording.
        downloader->setAutomaticStopDate(QDateTime::currentDateTime().addDays(40));
        QDateTime stopDate = QDateTime::currentDateTime().addMSecs(1500);
        if (!c.dateSetWhileRecording)
            downloader->setAutomaticStopDate(stopDate);
        QDateTime endedAt;
        QObject::connect(downloader.get(), &ZRDownloader::didFinish, downloader.get(), [&] { endedAt = QDateTime::currentDateTime(); });
        downloader->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return downloader->sizeInformation().received > 0; }, 10000)) << c.name;
        if (c.dateSetWhileRecording) {
            // Counted anew from the first received bytes, so the recording has about a second to
            // go when the date reaches a download already running.
            stopDate = QDateTime::currentDateTime().addMSecs(1000);
            downloader->setAutomaticStopDate(stopDate);
        }
        ASSERT_TRUE(finishes(*downloader, 15000)) << c.name;
        ASSERT_FALSE(downloader->error().has_value()) << c.name << ": " << downloader->error()->message.toStdString();
        EXPECT_GE(endedAt, stopDate) << c.name;
        EXPECT_GT(QFileInfo(downloader->fileURL().toLocalFile()).size(), 0) << c.name;
        EXPECT_FALSE(codecsOf(tools, downloader->fileURL().toLocalFile()).isEmpty()) << c.name;
    }
}

TEST_F(PipelineHLSResumeTest, AResumedFileDropsATornTailAndAShortFileStartsOver)
{
    makeHLSStream(tools, server, media.filePath(QStringLiteral("vod")), QStringLiteral("vod"), QStringLiteral("64x48"));
    QByteArray whole;
    for (int index = 0; QFile::exists(media.filePath(QStringLiteral("vod/seg%1.ts").arg(index))); ++index)
        whole += contents(media.filePath(QStringLiteral("vod/seg%1.ts").arg(index)));
    const QByteArray firstTwo = contents(media.filePath(QStringLiteral("vod/seg0.ts"))) + contents(media.filePath(QStringLiteral("vod/seg1.ts")));

    struct Case {
        const char* name;
        QByteArray onDisk;
        int fetchesOfFirstSegment;
    };
    // The resume point lies at the size of seg0 plus seg1. In the first case the file is 700 bytes
    // longer: those are cut and the download goes on with seg2, so seg0 is asked for 0 times. In
    // the second only 100 bytes exist, the point can't be reached, and seg0 is fetched once as the
    // download starts over.
    const QList<Case> cases {
        { "half a segment after the point", firstTwo + QByteArray(700, 'x'), 0 },
        { "file shorter than the point", firstTwo.left(100), 1 },
    };
    for (const Case& c : cases) {
        // Clears the log so that the count below belongs to this case alone.
        server.clearRequests();
        const QString path = folder.filePath(QStringLiteral("out.ts"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.onDisk);
        file.close();

        ZRHLSSegmentDownloader segments(ZRNetworkAccess::manager());
        ZRHLSSegmentDownloader::Options options;
        options.resumeFrom = ZRHLSSegmentDownloader::ResumePoint { 1, 2, firstTwo.size(), QString() };
        std::optional<ZRHLSSegmentDownloader::Result> result;
        QObject::connect(&segments, &ZRHLSSegmentDownloader::finished, &segments,
            [&](const ZRHLSSegmentDownloader::Result& r) { result = r; });
        segments.start(server.url(QStringLiteral("/vod/index.m3u8")), path, options);
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000)) << c.name;
        EXPECT_EQ(result->outcome, ZRHLSSegmentDownloader::Outcome::Completed) << c.name;
        EXPECT_EQ(contents(path), whole) << c.name;
        EXPECT_EQ(server.requests(QStringLiteral("/vod/seg0.ts")).size(), c.fetchesOfFirstSegment) << c.name;
    }
}
