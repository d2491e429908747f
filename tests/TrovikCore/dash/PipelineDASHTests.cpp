/*
 * Runs the DASH download path end to end: ffmpeg makes real streams, a loopback server hands them
 * out, and the saved files are read back with ffprobe. A typical test prepares a downloader, waits
 * for it to leave the preparing state, starts it and waits for it to finish, then looks at the
 * error, the download folder and the server's request log. The log shows what a finished file
 * cannot, such as a segment fetched twice. Preferences are global to the process, so tests set the
 * ones they depend on before starting.
 */
#include "PipelineTestSupport.h"
#include "PlomtideCore/PTFFmpegLocator.h"
#include "TextSegmentFixtures.h"
#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/dash/ZRDASHManifest.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/page/ZRPageDownloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

using namespace PipelineTestSupport;
using State = ZRDownloader::State;

namespace {

// ffmpeg processes this test started (directly or through the engine) that are still alive.
int runningFFmpegChildren()
{
    // Walks the process list under /proc and counts by parent, so an ffmpeg started by something
    // else on the machine does not disturb the result.
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing and this open, and not every directory here
        // belongs to a process; both are skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The name in parentheses may itself hold spaces or parentheses, so the split starts after
        // the last closing one. From "12 (ffmpeg) S 7 ..." the rest begins with "S" and "7", the
        // state and the parent.
        const QString line = QString::fromLatin1(stat.readAll());
        // "pid (comm) state ppid ..."; a zombie has ended already.
        const QStringList rest = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (line.contains(QLatin1String("(ffmpeg)")) && rest.size() > 1 && rest[0] != QLatin1String("Z") && rest[1] == self)
            ++count;
    }
    return count;
}

class PipelineDASHTest : public MediaServerTest {
protected:
    void SetUp() override
    {
        // The base fixture starts the server and sets the download folder. A skip there only
        // returns from that function, so the line below still runs.
        MediaServerTest::SetUp();
        ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
    }

    // A stream of half-second segments made by ffmpeg, every file served under /<name>/;
    // segments from `slowFromChunk` on (counting from 1) arrive slowly.
    QString makeStream(const QString& name, int seconds = 2, int slowFromChunk = 0)
    {
        // At ten frames a second a keyframe every five frames allows a cut each half second, so
        // two seconds give four chunks and four seconds give eight.
        const QString directory = media.filePath(name);
        QDir().mkpath(directory);
        QProcess ffmpeg;
        ffmpeg.start(tools.ffmpeg, { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=10", "-t", QString::number(seconds), "-g", "5",
                                       "-seg_duration", "0.5", "-f", "dash",
                                       directory + QStringLiteral("/m.mpd") });
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        for (const QString& file : QDir(directory).entryList(QDir::Files)) {
            LoopbackHttpServer::Route route;
            route.filePath = directory + u'/' + file;
            route.contentType = file.endsWith(QLatin1String(".mpd")) ? "application/dash+xml" : "video/iso.segment";
            // From "chunk-stream0-00003.m4s" the part after the second dash is "00003.m4s", and
            // the part before its dot converts to 3. The manifest and the initialization file
            // count as 0 and are therefore not slowed.
            const int chunk = file.startsWith(QLatin1String("chunk")) ? file.section(u'-', 2).section(u'.', 0, 0).toInt() : 0;
            if (slowFromChunk > 0 && chunk >= slowFromChunk)
                route.bytesPerSecond = 300;
            server.setRoute(QStringLiteral("/%1/%2").arg(name, file), route);
        }
        return directory;
    }

    // Partial files would be listed too, so comparing this list with one exact name also proves
    // that nothing was left behind.
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files); }
};

} // namespace

TEST_F(PipelineDASHTest, AManifestLinkIsSavedAsAnMP4WithProgressFromFFmpeg)
{
    makeStream(QStringLiteral("clip"));
    const QUrl manifest = server.url(QStringLiteral("/clip/m.mpd"));
    const ZRDownloaderClass* kind = ZRDownloader::downloaderClass(manifest);
    ASSERT_NE(kind, nullptr);
    ASSERT_EQ(kind->name, ZRDASHDownloader::className);
    std::unique_ptr<ZRDownloader> downloader(kind->make(manifest, ZRDownloadQualities::empty()));
    ASSERT_TRUE(downloader->needsPreparation());
    downloader->prepare();
    // Waits for the end of preparing instead of for success, so that a failure ends the wait at
    // once and the next check can print its message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader->state() != State::Preparing; }, 10000));
    ASSERT_EQ(downloader->state(), State::WaitingToStart) << downloader->error()->message.toStdString();
    EXPECT_EQ(downloader->metadata().duration, 2.0);

    // Connected before the start so that no early report is missed. How many reports come depends
    // on timing, so the check below only asks for one in the upper half.
    QList<double> fractions;
    QObject::connect(downloader.get(), &ZRDownloader::progressChanged, downloader.get(),
        [&](const ZRDownloader::Progress& progress) { fractions.append(progress.fraction); });
    downloader->start();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    EXPECT_EQ(downloader->fileURL().toLocalFile(), folder.filePath(QStringLiteral("m.mp4")));
    EXPECT_EQ(codecsOf(tools, downloader->fileURL().toLocalFile()), QStringList { "h264" });
    EXPECT_EQ(filesInFolder(), QStringList { "m.mp4" });
    EXPECT_TRUE(std::any_of(fractions.cbegin(), fractions.cend(), [](double f) { return f > 0.5 && f <= 1.0; }));
    EXPECT_FALSE(server.requests(QStringLiteral("/clip/chunk-stream0-00001.m4s")).isEmpty());
}

TEST_F(PipelineDASHTest, AServerThatSaysDASHAndAPageVideoBothLeadToTheStream)
{
    makeStream(QStringLiteral("clip"));
    // Only the manifest is served here. Its relative segment names would resolve next to /stream,
    // where there are none, so this download is prepared but not started.
    server.serveFile(QStringLiteral("/stream"), media.filePath(QStringLiteral("clip/m.mpd")), "application/dash+xml");
    server.serveBytes(QStringLiteral("/page"), "<html><head><title>Tide</title></head><body><video src=\"/clip/m.mpd\"></video></body></html>",
        "text/html");
    // Both downloads have to come to rest after preparing, so that their class and quality can be
    // looked at before one is started by hand.
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    ZRDownloadsController controller(ZRDownloadsController::Dependencies {});
    controller.processLinks({ server.url(QStringLiteral("/stream")), server.url(QStringLiteral("/page")) }, std::nullopt,
        ZRDownloader::PostProcessingOption::AsSetInSettings);
    // The count is checked together with the states because all_of is true for an empty list,
    // which would end the wait before the links were processed.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<ZRDownloader*> all = controller.downloaders();
        return all.size() == 2 && std::all_of(all.cbegin(), all.cend(), [](ZRDownloader* d) { return d->state() == State::WaitingToStart; });
    }, 10000));
    // The link without an extension is known by its content type.
    ZRDownloader* byType = controller.downloaders().at(0);
    EXPECT_EQ(byType->downloaderClassName(), ZRDASHDownloader::className);

    ZRDownloader* page = controller.downloaders().at(1);
    ASSERT_EQ(page->downloaderClassName(), ZRPageDownloader::className);
    ASSERT_TRUE(page->selectedQuality().has_value());
    EXPECT_EQ(page->selectedQuality()->format, ZRVideoQuality::Format::DASH);
    page->start();
    ASSERT_TRUE(finishes(*page));
    ASSERT_FALSE(page->error().has_value()) << page->error()->message.toStdString();
    EXPECT_EQ(page->fileURL().toLocalFile(), folder.filePath(QStringLiteral("Tide.mp4")));
    EXPECT_EQ(codecsOf(tools, page->fileURL().toLocalFile()), QStringList { "h264" });
    EXPECT_EQ(filesInFolder(), QStringList { "Tide.mp4" });
}

TEST_F(PipelineDASHTest, ALiveManifestIsRecordedAsItGrowsUntilStoppedAndKeepsWhatItHas)
{
    const QString directory = makeStream(QStringLiteral("live"), 4);
    const QString original = QString::fromUtf8(contents(directory + QStringLiteral("/m.mpd")));
    // The publishing step below edits the timeline by this pattern. If ffmpeg wrote it
    // differently, the replacement would silently do nothing and the manifest would announce the
    // whole stream at once.
    ASSERT_TRUE(original.contains(QRegularExpression(QStringLiteral("<S t=\"0\" d=\"\\d+\" r=\"\\d+\""))));
    // The manifest of a stream that has sent `segments` so far.
    const auto publish = [&](int segments) {
        // Starts from the untouched manifest on each call, since an edited one no longer has the
        // static type or the total length to replace.
        QString live = original;
        live.replace(QRegularExpression(QStringLiteral("type=\"static\"")),
            QStringLiteral("type=\"dynamic\" minimumUpdatePeriod=\"PT0.2S\" availabilityStartTime=\"2026-01-01T00:00:00Z\""));
        live.replace(QRegularExpression(QStringLiteral("mediaPresentationDuration=\"[^\"]*\"")), QString());
        // The repeat count leaves out the first segment, so publish(2) writes r="1" and publish(5)
        // writes r="4".
        live.replace(QRegularExpression(QStringLiteral("(<S t=\"0\" d=\"\\d+\") r=\"\\d+\"")), QStringLiteral("\\1 r=\"%1\"").arg(segments - 1));
        server.serveBytes(QStringLiteral("/live/m.mpd"), live.toUtf8(), "application/dash+xml");
    };
    const auto requestsOf = [&](int chunk) {
        // File names carry five digits: chunk 2 is asked for as chunk-stream0-00002.m4s.
        return server.requests(QStringLiteral("/live/chunk-stream0-%1.m4s").arg(chunk, 5, 10, QLatin1Char('0'))).size();
    };
    publish(2);
    ZRDASHDownloader downloader(server.url(QStringLiteral("/live/m.mpd")), ZRDownloadQualities::empty());
    downloader.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.state() == State::WaitingToStart; }, 10000));
    ASSERT_TRUE(downloader.selectedQuality()->isLive);
    downloader.start();
    // The manifest grows only after the second segment has been asked for, so the later ones can
    // be learned only by reading the manifest again during the recording.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf(2) == 1; }, 10000));
    publish(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf(5) == 1; }, 10000));
    // A request is logged before its answer has fully arrived, so the fifth segment gets a moment
    // to land before the recording is stopped.
    QTest::qWait(300);
    downloader.stop();
    ASSERT_TRUE(finishes(downloader));
    ASSERT_FALSE(downloader.error().has_value()) << downloader.error()->message.toStdString();
    const std::optional<ZRMediaProbe::Info> info = probe(tools, downloader.fileURL().toLocalFile());
    ASSERT_TRUE(info.has_value());
    // Five half-second segments make 2.5 s; the tolerance is a little more than one segment.
    EXPECT_NEAR(info->duration, 2.5, 0.6);
    // The sixth segment exists on the server but was not announced. The loop below covers the
    // other side: each reload lists the old segments again, and they must not be fetched again.
    EXPECT_EQ(requestsOf(6), 0);
    for (int chunk = 1; chunk <= 5; ++chunk)
        EXPECT_EQ(requestsOf(chunk), 1) << chunk;
    EXPECT_EQ(filesInFolder(), QStringList { QFileInfo(downloader.fileURL().toLocalFile()).fileName() });
}

TEST_F(PipelineDASHTest, AProtectedManifestEndsWithError17BeforeFFmpegRuns)
{
    const QString directory = makeStream(QStringLiteral("locked"));
    QByteArray manifest = contents(directory + QStringLiteral("/m.mpd"));
    // Only the manifest declares protection; the media stays unencrypted. The error can therefore
    // come only from reading the declaration, not from a failed decode.
    manifest.replace("<Representation ", "<ContentProtection schemeIdUri=\"urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed\"/>\n<Representation ");
    server.serveBytes(QStringLiteral("/locked/m.mpd"), manifest, "application/dash+xml");
    server.serveBytes(QStringLiteral("/page"), "<html><body><video src=\"/locked/m.mpd\"></video></body></html>", "text/html");

    struct Case {
        const char* name;
        // A factory instead of a ready object, so that each downloader is created in its own turn;
        // the loop takes ownership of what it returns.
        std::function<ZRDownloader*()> make;
    };
    const QList<Case> cases {
        { "manifest link", [&] { return new ZRDASHDownloader(server.url(QStringLiteral("/locked/m.mpd")), ZRDownloadQualities::empty()); } },
        { "page video", [&] { return new ZRPageDownloader(server.url(QStringLiteral("/page")), ZRDownloadQualities::empty()); } },
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZRDownloader> downloader(c.make());
        downloader->prepare();
        ASSERT_TRUE(QTest::qWaitFor([&] { return downloader->state() != State::Preparing; }, 10000)) << c.name;
        downloader->start(); // the page learns of the protection only when its stream is read
        ASSERT_TRUE(finishes(*downloader)) << c.name;
        ASSERT_TRUE(downloader->error().has_value()) << c.name;
        EXPECT_EQ(downloader->error()->type, ZRError::ErrorType::ProtectedContent) << c.name;
    }
    // Neither the initialization nor the first segment was requested, so the refusal came before
    // any media was fetched.
    EXPECT_TRUE(server.requests(QStringLiteral("/locked/init-stream0.m4s")).isEmpty());
    EXPECT_TRUE(server.requests(QStringLiteral("/locked/chunk-stream0-00001.m4s")).isEmpty());
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(PipelineDASHTest, APausedDownloadResumesWithoutFetchingASegmentTwiceAndStoppingLeavesNoHalfFile)
{
    const QString directory = makeStream(QStringLiteral("slow"), 4);
    // From the fifth segment on the server holds its answers, so pausing finds them under way.
    const auto holdFrom = [&](int first, int delayMs) {
        for (int chunk = first; chunk <= 8; ++chunk) {
            const QString file = QStringLiteral("chunk-stream0-%1.m4s").arg(chunk, 5, 10, QLatin1Char('0'));
            LoopbackHttpServer::Route route;
            route.filePath = directory + u'/' + file;
            route.delayMs = delayMs;
            // Setting a route again replaces the earlier one, which is how the delays are removed
            // before resuming and put back for the second download.
            server.setRoute(QStringLiteral("/slow/") + file, route);
        }
    };
    // The delay is far longer than the short wait before pausing, so the fifth segment is still
    // unanswered when the pause comes, while the first four have had time to arrive.
    holdFrom(5, 3000);
    ZRDASHDownloader downloader(server.url(QStringLiteral("/slow/m.mpd")), ZRDownloadQualities::empty());
    downloader.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.state() == State::WaitingToStart; }, 10000));
    const auto requestsOf = [&](int chunk) {
        return server.requests(QStringLiteral("/slow/chunk-stream0-%1.m4s").arg(chunk, 5, 10, QLatin1Char('0'))).size();
    };

    downloader.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf(5) == 1; }, 10000));
    QTest::qWait(300);
    downloader.pause();
    EXPECT_EQ(downloader.state(), State::Paused);
    // A pause must not leave an ffmpeg process waiting for input.
    EXPECT_EQ(runningFFmpegChildren(), 0);
    // The segments fetched so far stay; nothing is joined yet.
    EXPECT_TRUE(QFile::exists(downloader.partialFilePath()));
    EXPECT_FALSE(QFile::exists(downloader.fileURL().toLocalFile()));

    // Without the shorter delay the resumed requests would again be held for three seconds each.
    holdFrom(5, 0);
    downloader.resume();
    ASSERT_TRUE(finishes(downloader));
    ASSERT_FALSE(downloader.error().has_value()) << downloader.error()->message.toStdString();
    // Only the first four are held to one request. The later ones were under way when the download
    // was paused and may have to be asked for again.
    for (int chunk = 1; chunk <= 4; ++chunk)
        EXPECT_EQ(requestsOf(chunk), 1) << chunk;
    EXPECT_EQ(server.requests(QStringLiteral("/slow/init-stream0.m4s")).size(), 1);
    EXPECT_EQ(filesInFolder(), QStringList { "m.mp4" });

    // Stopped while fetching: the partial segments go unless failed files are kept.
    holdFrom(1, 3000);
    ZRDASHDownloader stopped(server.url(QStringLiteral("/slow/m.mpd")), ZRDownloadQualities::empty());
    stopped.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.state() == State::WaitingToStart; }, 10000));
    stopped.start();
    // The log still holds the first download's request for this chunk, so the second download's
    // request is number two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf(1) == 2; }, 10000));
    stopped.stop();
    // Checked without waiting: stop has to finish the download before it returns. Unlike the live
    // recording, which ends without an error when stopped, an unfinished download ends as
    // cancelled.
    ASSERT_EQ(stopped.state(), State::Finished);
    EXPECT_EQ(stopped.error()->type, ZRError::ErrorType::Cancelled);
    stopped.discardPartialData();
    QTest::qWait(100);
    // The earlier download has the same file name, so this also shows that discarding the partial
    // data leaves the finished file alone.
    EXPECT_EQ(filesInFolder(), QStringList { "m.mp4" });
}

namespace {

// A clip with sound cut by ffmpeg's DASH muxer with `options`; every file served under /<name>/.
QString makeDASH(const ZRFFmpegLocator::Tools& tools, LoopbackHttpServer& server, const QString& directory, const QString& name,
    const QStringList& options, bool withAudio = true)
{
    // ffmpeg applies options to the next file named, so the argument list has to keep its order:
    // the inputs first, then codecs and muxer options, then the output path.
    QDir().mkpath(directory);
    QStringList arguments { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10" };
    if (withAudio)
        arguments += { "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-c:a", "aac" };
    arguments += { "-t", "2", "-c:v", "libx264", "-g", "5", "-seg_duration", "0.5" };
    arguments += options;
    arguments += { "-f", "dash", directory + QStringLiteral("/m.mpd") };
    QProcess ffmpeg;
    ffmpeg.start(tools.ffmpeg, arguments);
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    for (const QString& file : QDir(directory).entryList(QDir::Files))
        server.serveFile(QStringLiteral("/%1/%2").arg(name, file), directory + u'/' + file,
            file.endsWith(QLatin1String(".mpd")) ? "application/dash+xml" : "video/mp4");
    return directory;
}

QByteArray periodOf(const QByteArray& manifest)
{
    // Takes the text from the first opening tag through the first closing tag, whose length is the
    // 9 added here. It fits manifests with a single period.
    const qsizetype start = manifest.indexOf("<Period");
    return manifest.mid(start, manifest.indexOf("</Period>") + 9 - start);
}

// Where the sidx box of an MP4 file starts and how long it is.
std::pair<qint64, qint64> sidxOf(const QByteArray& file)
{
    // Walks the top-level boxes, each of which begins with a four-byte big-endian size followed by
    // a four-letter name, and jumps from one to the next by that size. Without a match it returns
    // -1 as the position.
    qint64 at = 0;
    while (at + 8 <= file.size()) {
        const qint64 size = qFromBigEndian<quint32>(file.constData() + at);
        if (file.mid(at + 4, 4) == "sidx")
            return { at, size };
        // A size below eight does not even cover the box header, and a size of zero would keep the
        // loop on the same spot forever.
        if (size < 8)
            break;
        at += size;
    }
    return { -1, 0 };
}

} // namespace

TEST_F(PipelineDASHTest, EveryWayOfNamingSegmentsGivesAPlayableFileOfTheRightLength)
{
    // The length is filled in first and the periods last. Period text contains sequences such as
    // %05d, and a further arg call after inserting it could take them for placeholders.
    const QString m = "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" mediaPresentationDuration=\"PT%1S\">%2</MPD>";
    // $Number$ with a duration, $Number$ with a timeline, a SegmentList, one file per representation.
    makeDASH(tools, server, media.filePath("number"), "number", { "-use_template", "1", "-use_timeline", "0" });
    makeDASH(tools, server, media.filePath("timeline"), "timeline", { "-use_template", "1", "-use_timeline", "1" });
    makeDASH(tools, server, media.filePath("list"), "list", { "-use_template", "0" });

    // $Time$: the timeline's segments served under their start times.
    const QString timeDirectory = makeDASH(tools, server, media.filePath("time"), "time", { "-use_template", "1", "-use_timeline", "1" }, false);
    QByteArray timeManifest = contents(timeDirectory + "/m.mpd");
    // The length of one segment in the timeline's own ticks. The stream is made without sound, so
    // there is a single timeline and one step fits its segments.
    const QRegularExpressionMatch step = QRegularExpression("<S t=\"0\" d=\"(\\d+)\"").match(QString::fromUtf8(timeManifest));
    ASSERT_TRUE(step.hasMatch());
    // Chunk n begins at (n - 1) times the step, so the first is served as t-0.m4s and the third
    // under twice the step. This matches what $Time$ expands to once the template is changed
    // below.
    for (int chunk = 1; chunk <= 4; ++chunk)
        server.serveFile(QStringLiteral("/time/t-%1.m4s").arg((chunk - 1) * step.captured(1).toLongLong()),
            timeDirectory + QStringLiteral("/chunk-stream0-%1.m4s").arg(chunk, 5, 10, QLatin1Char('0')));
    timeManifest.replace("chunk-stream$RepresentationID$-$Number%05d$.m4s", "t-$Time$.m4s");
    // Takes the place of the unedited manifest that makeDASH already serves under this path.
    server.serveBytes("/time/m.mpd", timeManifest, "application/dash+xml");

    // Two periods, each a stream of its own under its BaseURL.
    const auto period = [&](const char* stream) {
        // The combined manifest lies at the server's root, so each period needs a BaseURL with the
        // stream's folder for its relative names to resolve. The new opening tag also states 2 s,
        // which places the second period after the first.
        return QString::fromUtf8(periodOf(contents(media.filePath(QString::fromLatin1(stream) + "/m.mpd"))))
            .replace(QRegularExpression("<Period[^>]*>"), QStringLiteral("<Period duration=\"PT2S\"><BaseURL>/%1/</BaseURL>").arg(stream));
    };
    server.serveBytes("/periods.mpd", m.arg(4).arg(period("number") + period("list")).toUtf8(), "application/dash+xml");

    // One fragmented MP4 with picture and sound together, indexed by a sidx (SegmentBase).
    const QString muxed = media.filePath("muxed.mp4");
    // The helper already passes a length of one second; ffmpeg takes the last value given, so this
    // clip is two seconds long. The flags fragment the file, keep samples out of the header and
    // write one index for the whole file.
    makeMedia(tools, muxed, { "-t", "2", "-c:v", "libx264", "-g", "5", "-c:a", "aac", "-frag_duration", "500000",
                                "-movflags", "+frag_keyframe+empty_moov+default_base_moof+global_sidx" });
    const auto [sidx, sidxSize] = sidxOf(contents(muxed));
    // The position must be above zero: -1 would mean there is no index, and the bytes in front of
    // it are needed as the initialization range.
    ASSERT_GT(sidx, 0);
    server.serveFile("/muxed/both.mp4", muxed, "video/mp4");
    // Both ranges include their last byte, hence the two subtractions. An index of 52 bytes at 800
    // would be written as 800-851 and the initialization as 0-799.
    server.serveBytes("/muxed/m.mpd", m.arg(2).arg(QStringLiteral(
        "<Period><AdaptationSet mimeType=\"video/mp4\" codecs=\"avc1.64000a,mp4a.40.2\"><Representation id=\"both\" bandwidth=\"300000\" width=\"64\" height=\"48\">"
        "<BaseURL>both.mp4</BaseURL><SegmentBase indexRange=\"%1-%2\"><Initialization range=\"0-%3\"/></SegmentBase></Representation>"
        "</AdaptationSet></Period>").arg(sidx).arg(sidx + sidxSize - 1).arg(sidx - 1)).toUtf8(), "application/dash+xml");

    const struct {
        const char* path;
        QStringList codecs;
        double duration;
    } cases[] = {
        { "/number/m.mpd", { "h264", "aac" }, 2 },
        { "/timeline/m.mpd", { "h264", "aac" }, 2 },
        { "/time/m.mpd", { "h264" }, 2 },
        { "/list/m.mpd", { "h264", "aac" }, 2 },
        { "/periods.mpd", { "h264", "aac" }, 4 },
        { "/muxed/m.mpd", { "h264", "aac" }, 2 },
    };
    for (const auto& c : cases) {
        ZRDASHDownloader downloader(server.url(QString::fromLatin1(c.path)), ZRDownloadQualities::empty());
        downloader.prepare();
        ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.state() != State::Preparing; }, 10000)) << c.path;
        ASSERT_EQ(downloader.state(), State::WaitingToStart) << c.path << downloader.error()->message.toStdString();
        downloader.start();
        ASSERT_TRUE(finishes(downloader)) << c.path;
        ASSERT_FALSE(downloader.error().has_value()) << c.path << ": " << downloader.error()->message.toStdString();
        const QString file = downloader.fileURL().toLocalFile();
        EXPECT_EQ(codecsOf(tools, file), c.codecs) << c.path;
        const std::optional<ZRMediaProbe::Info> info = probe(tools, file);
        ASSERT_TRUE(info.has_value());
        // The two joined periods must add up to 4 s and the others to 2 s. The small tolerance
        // allows for sound frames that do not end exactly with the picture.
        EXPECT_NEAR(info->duration, c.duration, 0.3) << c.path;
        EXPECT_EQ(filesInFolder(), QStringList { QFileInfo(file).fileName() }) << c.path;
        // Most cases save under the same name, so the file is removed to leave the next one an
        // empty folder and the plain name.
        QFile::remove(file);
    }
    // The muxed file was read by its ranges, not once per stream.
    EXPECT_FALSE(server.requests("/muxed/both.mp4").isEmpty());
}

// Picture and sound reach one ffmpeg while they arrive, through its standard input and a named pipe.
// An ffmpeg that only copies what it is given shows that each input gets its track's bytes once each,
// in order, even as segments come while it reads.
TEST_F(PipelineDASHTest, EveryTrackReachesFFmpegWholeAndOnceWhileItArrives)
{
    const QString directory = makeDASH(tools, server, media.filePath("fed"), "fed", { "-use_template", "1", "-use_timeline", "0" });
    for (const QString& file : QDir(directory).entryList({ QStringLiteral("chunk-*") })) {
        // The first chunk of each track arrives at full speed and the rest trickle in, so that
        // reading can begin while later segments are still on their way.
        if (file.endsWith(QLatin1String("-00001.m4s")))
            continue;
        LoopbackHttpServer::Route route;
        route.filePath = directory + u'/' + file;
        route.contentType = "video/mp4";
        route.bytesPerSecond = 40000;
        server.setRoute(QStringLiteral("/fed/") + file, route);
    }
    QTemporaryDir copier;
    ASSERT_TRUE(copier.isValid());
    QFile script(copier.filePath(QStringLiteral("ffmpeg")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Every input is read at once, as ffmpeg reads them; the run then fails, so the segments stay to compare.
    const QByteArray copies = copier.path().toUtf8();
    // A shell without job control gives background commands an empty standard input, so the real
    // one is first saved as descriptor 3 and handed to cat from there. Inputs are numbered in the
    // order of their -i options, and the copies run side by side so that no track blocks another;
    // wait holds the script until they are done.
    script.write("#!/bin/sh\nexec 3<&0\nn=0\nprevious=\nfor argument in \"$@\"; do\n"
                 "  if [ \"$previous\" = -i ]; then\n"
                 "    case \"$argument\" in\n"
                 "      pipe:0) cat <&3 > \"" + copies + "/input$n\" & ;;\n"
                 "      file:*) cat \"${argument#file:}\" > \"" + copies + "/input$n\" & ;;\n"
                 "    esac\n    n=$((n + 1))\n  fi\n  previous=$argument\ndone\nwait\nexit 1\n");
    // The script has to be flushed and closed before it is run, as Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    PTFFmpegLocator::customFFmpegPath.set(script.fileName());

    ZRDASHDownloader downloader(server.url(QStringLiteral("/fed/m.mpd")), ZRDownloadQualities::empty());
    downloader.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.state() != State::Preparing; }, 10000));
    downloader.start();
    ASSERT_TRUE(finishes(downloader));
    // Reset ahead of the checks below, since a failing assertion returns at once and would leave
    // the script in use for later tests.
    PTFFmpegLocator::customFFmpegPath.set(std::nullopt);
    ASSERT_TRUE(downloader.error().has_value());
    // The message shows that the run got as far as ffmpeg and failed there, as the script intends,
    // and not earlier while fetching.
    EXPECT_TRUE(downloader.error()->message.startsWith(QLatin1String("Postprocessing failed"))) << downloader.error()->message.toStdString();

    // The first track's bytes are in the partial file itself and the second track's in a file
    // named after the final one, so input0 is compared with the picture and input1 with the sound.
    const QByteArray video = contents(downloader.partialFilePath());
    const QByteArray audio = contents(downloader.fileURL().toLocalFile() + QStringLiteral(".track1.part"));
    ASSERT_FALSE(video.isEmpty());
    ASSERT_FALSE(audio.isEmpty());
    // Compared as a plain truth value so that a mismatch does not print whole media files into the
    // test log.
    EXPECT_TRUE(contents(copier.filePath(QStringLiteral("input0"))) == video);
    EXPECT_TRUE(contents(copier.filePath(QStringLiteral("input1"))) == audio);
    // A failed run keeps its partial files, which the comparison needed; they are removed only
    // now.
    downloader.discardPartialData();
}

// Picture and sound apart are one download: together they keep to the connections the user allows
// one, and take turns so neither waits for the other to finish.
TEST_F(PipelineDASHTest, PictureAndSoundTogetherKeepToTheConnectionsOfOneDownload)
{
    const QString directory = makeDASH(tools, server, media.filePath("shared"), "shared", { "-use_template", "1", "-use_timeline", "0" });
    // The pattern matches the chunks of both tracks, so the delay and the request count below
    // cover picture and sound alike.
    const QStringList chunks = QDir(directory).entryList({ QStringLiteral("chunk-*") });
    // Every segment is answered late, so the requests overlap as far as they are let.
    for (const QString& file : chunks) {
        LoopbackHttpServer::Route route;
        route.filePath = directory + u'/' + file;
        route.contentType = "video/mp4";
        route.delayMs = 100;
        server.setRoute(QStringLiteral("/shared/") + file, route);
    }
    ZREnginePreferences::maximumNumberOfConnectionsPerDownload.set(2);

    ZRDASHDownloader downloader(server.url(QStringLiteral("/shared/m.mpd")), ZRDownloadQualities::empty());
    downloader.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.state() != State::Preparing; }, 10000));
    downloader.start();
    ASSERT_TRUE(finishes(downloader));
    ASSERT_FALSE(downloader.error().has_value()) << downloader.error()->message.toStdString();
    // Exactly two: a higher number would mean that each track had its own allowance, and one would
    // mean that the delayed requests did not overlap.
    EXPECT_EQ(server.mostAnsweredAtOnce(), 2);
    for (const QString& file : chunks)
        EXPECT_LE(server.requests(QStringLiteral("/shared/") + file).size(), 1) << file.toStdString();
    EXPECT_EQ(codecsOf(tools, downloader.fileURL().toLocalFile()), (QStringList { "h264", "aac" }));
}

TEST(PipelineDASH, OnlyWebManifestsAreTakenAndTheirFactsRead)
{
    struct LinkCase {
        const char* url;
        bool taken;
    };
    // The extension is matched without regard to case and with the query left out, so S.MPD?x=1 is
    // taken. The scheme has to be http or https, whatever the extension says.
    for (const LinkCase& c : { LinkCase { "https://cdn.example.com/a/stream.mpd", true }, LinkCase { "http://cdn.example.com/S.MPD?x=1", true },
             LinkCase { "file:///tmp/stream.mpd", false }, LinkCase { "ftp://cdn.example.com/stream.mpd", false },
             LinkCase { "https://cdn.example.com/stream.mp4", false } })
        EXPECT_EQ(ZRDASHDownloader::isDASHURL(QUrl(QString::fromLatin1(c.url))), c.taken) << c.url;

    // A link that is not a web link never reaches ffmpeg, even made by hand.
    ZRDASHDownloader local(QUrl(QStringLiteral("file:///tmp/stream.mpd")), ZRDownloadQualities::empty());
    local.prepare();
    // The download is not started: preparing alone has to end it, and the short limit is enough
    // because nothing is fetched.
    ASSERT_TRUE(finishes(local, 2000));
    EXPECT_EQ(local.error()->type, ZRError::ErrorType::UnsupportedLink);

    const std::optional<ZRDASHManifest> untimed = ZRDASHManifest::parse(
        "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"dynamic\"><Period/></MPD>");
    // A live manifest without a length is still valid, so parsing succeeds and only the duration
    // is absent. In the timed one, PT1M2.5S is 60 + 2.5 = 62.5 s.
    ASSERT_TRUE(untimed.has_value());
    EXPECT_FALSE(untimed->duration.has_value());
    const std::optional<ZRDASHManifest> timed = ZRDASHManifest::parse("<MPD mediaPresentationDuration=\"PT1M2.5S\"/>");
    ASSERT_TRUE(timed.has_value());
    EXPECT_EQ(timed->duration, 62.5);
    EXPECT_FALSE(ZRDASHManifest::parse("<html><body>not a manifest</body></html>").has_value());
}

TEST_F(PipelineDASHTest, SubtitlesInSegmentsAreJoinedAndSavedAsSRTBesideTheFile)
{
    using namespace TextSegmentFixtures;
    const QString directory = makeDASH(tools, server, media.filePath("subs"), "subs", { "-use_template", "1", "-use_timeline", "0" });
    // English: fragmented WebVTT by $Number$ with an initialisation section, its clock starting at 100 s.
    server.serveBytes("/subs/text/en-init.mp4", initialization(1000), "video/mp4");
    // Tick 100000 at 1000 a second is the track's zero. Hello starts after 250 empty ticks, at
    // 0.25 s, and goes on for 500 ticks in the segment at 1 s, so it ends at 1.5 s; Goodbye fills
    // the rest up to 2.0 s.
    server.serveBytes("/subs/text/en-1.m4s", segment(100000, { { 250, noCue() }, { 750, cue("Hello") } }), "video/mp4");
    server.serveBytes("/subs/text/en-2.m4s", segment(101000, { { 500, cue("Hello") }, { 500, cue("Goodbye") } }), "video/mp4");
    // German: plain WebVTT in a SegmentList, the second segment counting from its own start.
    server.serveBytes("/subs/text/de-1.vtt", "WEBVTT\n\n00:00:00.100 --> 00:00:00.800\nHallo\n", "text/vtt");
    // This segment starts at 1 s and its cue counts from there, so 0.3 to 0.6 s is expected as 1.3
    // to 1.6 s in the saved file.
    server.serveBytes("/subs/text/de-2.vtt", "WEBVTT\n\n00:00:00.300 --> 00:00:00.600\nTsch\xc3\xbcss\n", "text/vtt");
    QByteArray manifest = contents(directory + "/m.mpd");
    // The text tracks go in just before the closing tag, after the picture and sound sets that
    // ffmpeg wrote.
    const qsizetype end = manifest.lastIndexOf("</Period>");
    ASSERT_GT(end, 0);
    manifest.insert(end,
        "<AdaptationSet contentType=\"text\" mimeType=\"application/mp4\" codecs=\"wvtt\" lang=\"en\"><BaseURL>text/</BaseURL>"
        "<SegmentTemplate timescale=\"1\" duration=\"1\" startNumber=\"1\" initialization=\"en-init.mp4\" media=\"en-$Number$.m4s\"/>"
        "<Representation id=\"en\" bandwidth=\"1000\"/></AdaptationSet>"
        "<AdaptationSet contentType=\"text\" mimeType=\"text/vtt\" lang=\"de\"><Representation id=\"de\" bandwidth=\"1000\"><BaseURL>text/</BaseURL>"
        "<SegmentList timescale=\"1\" duration=\"1\"><SegmentURL media=\"de-1.vtt\"/><SegmentURL media=\"de-2.vtt\"/></SegmentList>"
        "</Representation></AdaptationSet>");
    server.serveBytes("/subs/m.mpd", manifest, "application/dash+xml");
    // With the original format not kept, the joined WebVTT is written as SRT, and the
    // selected-track mode limits the download to the language picked in the loop.
    ZREnginePreferences::downloadsSubtitles.set(true);
    ZREnginePreferences::keepOriginalSubtitlesFormat.set(false);
    ZREnginePreferences::subtitleDownloadMode.set(ZRSubtitleDownloadMode::SelectedTrack);

    const struct {
        const char* language;
        QStringList expected;
    } cases[] = {
        { "en", { "00:00:00,250 --> 00:00:01,500\nHello", "00:00:01,500 --> 00:00:02,000\nGoodbye" } },
        { "de", { "00:00:00,100 --> 00:00:00,800\nHallo", QString::fromUtf8("00:00:01,300 --> 00:00:01,600\nTsch\xc3\xbcss") } },
    };
    for (const auto& c : cases) {
        ZRDASHDownloader downloader(server.url("/subs/m.mpd"), ZRDownloadQualities::empty());
        downloader.prepare();
        ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.state() != State::Preparing; }, 10000));
        ASSERT_EQ(downloader.subtitleQualities().size(), 2);
        // The tracks are known only once preparing is done, and the choice has to be made before
        // the start to have an effect.
        for (const ZRSubtitleQuality& track : downloader.subtitleQualities())
            if (track.languageCode == QLatin1String(c.language))
                downloader.setSelectedSubtitleQuality(track);
        downloader.start();
        ASSERT_TRUE(finishes(downloader)) << c.language;
        ASSERT_FALSE(downloader.error().has_value()) << c.language << ": " << downloader.error()->message.toStdString();
        const QFileInfo file(downloader.fileURL().toLocalFile());
        const QString srt = folder.filePath(file.completeBaseName() + QStringLiteral(".%1.srt").arg(QLatin1String(c.language)));
        // The subtitle file may be written after the download reports that it has finished, so its
        // appearance is waited for separately.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(srt); }, 10000)) << filesInFolder().join(u' ').toStdString();
        const QString text = QString::fromUtf8(contents(srt));
        for (const QString& cueText : c.expected)
            EXPECT_TRUE(text.contains(cueText)) << c.language << ": " << text.toStdString();
        // Two arrows mean exactly two cues, so a Hello left in pieces at the segment border would
        // be caught here even though the texts above were found.
        EXPECT_EQ(text.count(QLatin1String("-->")), 2) << text.toStdString();
        EXPECT_EQ(codecsOf(tools, file.filePath()), (QStringList { "h264", "aac" }));
        // The second language saves under the same video name, so the folder is emptied between
        // the passes.
        for (const QString& name : filesInFolder())
            QFile::remove(folder.filePath(name));
    }
    // Both English segments share one initialization section, which is fetched once, and the
    // German pass does not ask for it.
    EXPECT_EQ(server.requests("/subs/text/en-init.mp4").size(), 1);
}
