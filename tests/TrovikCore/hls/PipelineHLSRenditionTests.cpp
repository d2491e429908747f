/*
 * Runs whole downloads with ZRHLSDownloader against a local server and examines the files that
 * result. Streams come from makeHLSStream(); the tests then serve handwritten or altered playlists
 * to set up separate audio, subtitles, wrong durations and live input, or swap in a failing
 * ffmpeg. The order is preferences, prepared(), start(), then finishes() before the error and the
 * files are looked at. The last test needs no server and calls the subtitle joiner directly.
 */
#include "PipelineTestSupport.h"
#include "PlomtideCore/PTFFmpegLocator.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/hls/ZRHLSSubtitleJoiner.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QDir>

using namespace PipelineTestSupport;
using State = ZRDownloader::State;

namespace {

class PipelineHLSRenditionTest : public MediaServerTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first. The preferences are static and keep values from earlier
        // tests, so these, which shape what gets written, start from a known state.
        MediaServerTest::SetUp();
        ZREnginePreferences::disableHLSAndDASHPostprocessing.set(false);
        ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
        ZREnginePreferences::downloadsSubtitles.set(false);
    }

    // Returns as soon as the state is no longer Preparing, which includes a failed preparation, so
    // a caller that depends on a ready download must check. Preferences that matter while
    // preparing have to be set before this call.
    std::unique_ptr<ZRHLSDownloader> prepared(const QString& path)
    {
        auto downloader = std::make_unique<ZRHLSDownloader>(server.url(path), ZRDownloadQualities::empty());
        downloader->setCustomDestinationFolderURL(QUrl::fromLocalFile(folder.path()));
        downloader->prepare();
        EXPECT_TRUE(QTest::qWaitFor([&] { return downloader->state() != State::Preparing; }, 10000));
        return downloader;
    }

    double durationOf(const QString& path)
    {
        const std::optional<ZRMediaProbe::Info> info = probe(tools, path);
        // A file that cannot be probed counts as 0 seconds, which fails the comparison with the
        // expected length.
        return info ? info->duration : 0;
    }

    static QByteArray vttSegment(const char* map, const char* cues) { return QByteArray("WEBVTT\n") + map + "\n\n" + cues; }
};

} // namespace

TEST_F(PipelineHLSRenditionTest, AnAudioGroupIsJoinedToItsSilentVariant)
{
    // One stream without sound and one without picture, so a file with both codecs proves that
    // they were joined.
    makeHLSStream(tools, server, media.filePath("video"), "video", "64x48", { "-an" });
    makeHLSStream(tools, server, media.filePath("audio-en"), "audio-en", "64x48", { "-vn" });
    // Commentary stands first but leads to an address that is not served. English has to win, and
    // the last check shows that the other was not even asked for. The 1920x1080 line is an I-frame
    // list and must not become a second quality.
    server.serveBytes(QStringLiteral("/master.m3u8"),
        "#EXTM3U\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Commentary\",LANGUAGE=\"xx\",URI=\"missing/index.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",DEFAULT=YES,URI=\"audio-en/index.m3u8\"\n"
        "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=90000,RESOLUTION=1920x1080,URI=\"video/index.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=64x48,CODECS=\"avc1.42c00a,mp4a.40.2\",AUDIO=\"aud\"\nvideo/index.m3u8\n",
        "application/vnd.apple.mpegurl");
    auto downloader = prepared(QStringLiteral("/master.m3u8"));
    ASSERT_EQ(downloader->state(), State::WaitingToStart);
    EXPECT_EQ(downloader->qualities().size(), 1);
    downloader->start();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    const QString file = downloader->fileURL().toLocalFile();
    EXPECT_EQ(codecsOf(tools, file), (QStringList { "h264", "aac" }));
    EXPECT_NEAR(durationOf(file), 2.0, 0.3);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QFileInfo(file).fileName() });
    EXPECT_TRUE(server.requests(QStringLiteral("/missing/index.m3u8")).isEmpty());
}

TEST_F(PipelineHLSRenditionTest, TheDefaultSubtitleRenditionIsSavedAsSRTOnTheStreamsClock)
{
    makeHLSStream(tools, server, media.filePath("main"), "main", "64x48");
    server.serveBytes(QStringLiteral("/subs/en.m3u8"),
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nen-0.vtt\n#EXTINF:1,\nen-1.vtt\n#EXT-X-ENDLIST\n", "application/vnd.apple.mpegurl");
    // 900000 ticks of the 90 kHz MPEG clock are 10 seconds, so local time 0 lies at 10 s. In the
    // second file 990000 ticks, 11 s, belong to local time 1 s, which again puts 0 at 10 s. The
    // times of both files therefore agree and need no shift against each other.
    server.serveBytes(QStringLiteral("/subs/en-0.vtt"),
        vttSegment("X-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:00:00:00.000", "00:00:00.200 --> 00:00:00.900\nFirst line\n\n00:00.900 --> 00:01.500\nAcross\n"));
    // The same clock written the other way round; the first cue repeats the one across the boundary.
    server.serveBytes(QStringLiteral("/subs/en-1.vtt"),
        vttSegment("X-TIMESTAMP-MAP=LOCAL:00:00:01.000,MPEGTS:990000", "00:00:00.900 --> 00:00:01.500\nAcross\n\n00:00:01.100 --> 00:00:01.800\nSecond line\n"));
    server.serveBytes(QStringLiteral("/subs/de.m3u8"), "#EXTM3U\n#EXTINF:1,\nde-0.vtt\n#EXT-X-ENDLIST\n", "application/vnd.apple.mpegurl");
    server.serveBytes(QStringLiteral("/master.m3u8"),
        "#EXTM3U\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"Deutsch\",LANGUAGE=\"de\",URI=\"subs/de.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"English\",LANGUAGE=\"en\",DEFAULT=YES,URI=\"subs/en.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=64x48,CODECS=\"avc1.42c00a,mp4a.40.2\",SUBTITLES=\"subs\"\nmain/index.m3u8\n",
        "application/vnd.apple.mpegurl");
    ZREnginePreferences::downloadsSubtitles.set(true);
    ZREnginePreferences::keepOriginalSubtitlesFormat.set(false);
    ZREnginePreferences::subtitleDownloadMode.set(ZRSubtitleDownloadMode::SelectedTrack);
    auto downloader = prepared(QStringLiteral("/master.m3u8"));
    ASSERT_EQ(downloader->subtitleQualities().size(), 2);
    ASSERT_TRUE(downloader->selectedSubtitleQuality().has_value());
    // The default mark decides, not the order: Deutsch is listed first.
    EXPECT_EQ(downloader->selectedSubtitleQuality()->languageCode, QStringLiteral("en"));
    downloader->start();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    const QFileInfo media(downloader->fileURL().toLocalFile());
    const QString srt = folder.filePath(media.completeBaseName() + QStringLiteral(".en.srt"));
    const QString text = QString::fromUtf8(contents(srt));
    ASSERT_FALSE(text.isEmpty()) << QDir(folder.path()).entryList().join(u' ').toStdString();
    // SRT writes a comma before the milliseconds where WebVTT has a point.
    EXPECT_TRUE(text.contains(QLatin1String("00:00:00,200 --> 00:00:00,900"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("00:00:01,100 --> 00:00:01,800\nSecond line"))) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1String("Across")), 1) << text.toStdString();
    EXPECT_TRUE(server.requests(QStringLiteral("/subs/de.m3u8")).isEmpty());
}

TEST_F(PipelineHLSRenditionTest, AStreamShorterThanItsPlaylistSaysIsAnErrorNotASuccess)
{
    makeHLSStream(tools, server, media.filePath("short"), "short", "64x48");
    // The playlist claims ten times what the segments hold.
    QByteArray playlist = contents(media.filePath("short/index.m3u8"));
    // A length such as 0.5 becomes 5.5. The segments are untouched, so the fault shows when the
    // real duration is compared with the promised one.
    playlist.replace("#EXTINF:0.", "#EXTINF:5.");
    server.serveBytes(QStringLiteral("/short/index.m3u8"), playlist, "application/vnd.apple.mpegurl");
    // The preference decides about the finished file; the partial file goes in both cases.
    for (const bool keeps : { false, true }) {
        ZREnginePreferences::keepsFilesOfFailedDownloads.set(keeps);
        auto downloader = prepared(QStringLiteral("/short/index.m3u8"));
        downloader->start();
        ASSERT_TRUE(finishes(*downloader));
        ASSERT_TRUE(downloader->error().has_value()) << keeps;
        EXPECT_TRUE(downloader->error()->message.contains(QLatin1String("but the stream lasts"))) << downloader->error()->message.toStdString();
        EXPECT_EQ(QFile::exists(downloader->fileURL().toLocalFile()), keeps);
        EXPECT_FALSE(QFile::exists(downloader->partialFilePath()));
        QFile::remove(downloader->fileURL().toLocalFile());
    }
    // Left on, it would carry over to tests that run later in the same process.
    ZREnginePreferences::keepsFilesOfFailedDownloads.set(false);
}

TEST_F(PipelineHLSRenditionTest, FFmpegFailingMidwayIsAPostprocessingErrorAndARetryUsesTheKeptSegments)
{
    makeHLSStream(tools, server, media.filePath("main"), "main", "64x48");
    QTemporaryDir broken;
    ASSERT_TRUE(broken.isValid());
    QFile script(broken.filePath(QStringLiteral("ffmpeg")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Takes at most 2000 bytes of input, prints an error and exits with 1, so whatever feeds it
    // loses its reader partway.
    script.write("#!/bin/sh\nhead -c 2000 > /dev/null\necho 'Invalid data found when processing input' >&2\nexit 1\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    PTFFmpegLocator::customFFmpegPath.set(script.fileName());

    auto downloader = prepared(QStringLiteral("/main/index.m3u8"));
    downloader->start();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_TRUE(downloader->error().has_value());
    EXPECT_TRUE(downloader->error()->message.startsWith(QLatin1String("Postprocessing failed"))) << downloader->error()->message.toStdString();
    EXPECT_TRUE(QFile::exists(downloader->partialFilePath()));

    // The retry needs the usual ffmpeg back, as the script would fail again.
    PTFFmpegLocator::customFFmpegPath.set(std::nullopt);
    // Counted before restart(); an equal number afterwards shows that the segment was not
    // downloaded again.
    const qsizetype fetched = server.requests(QStringLiteral("/main/seg0.ts")).size();
    downloader->restart();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    EXPECT_EQ(server.requests(QStringLiteral("/main/seg0.ts")).size(), fetched);
    EXPECT_EQ(codecsOf(tools, downloader->fileURL().toLocalFile()), (QStringList { "h264", "aac" }));
    EXPECT_FALSE(QFile::exists(downloader->partialFilePath()));
}

TEST_F(PipelineHLSRenditionTest, ALiveVariantOfAMasterIsARecordingThatStoppingKeeps)
{
    makeHLSStream(tools, server, media.filePath("video"), "video", "64x48", { "-an" });
    makeHLSStream(tools, server, media.filePath("audio"), "audio", "64x48", { "-vn" });
    for (const char* name : { "video", "audio" }) {
        QByteArray playlist = contents(media.filePath(QString::fromLatin1(name) + "/index.m3u8"));
        // Either mark would end the playlist, so both are removed. The segments stay as they are.
        playlist.replace("#EXT-X-ENDLIST\n", "");
        playlist.replace("#EXT-X-PLAYLIST-TYPE:VOD\n", "");
        server.serveBytes(QStringLiteral("/%1/index.m3u8").arg(QString::fromLatin1(name)), playlist, "application/vnd.apple.mpegurl");
    }
    server.serveBytes(QStringLiteral("/master.m3u8"),
        "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,URI=\"audio/index.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=64x48,CODECS=\"avc1.42c00a,mp4a.40.2\",AUDIO=\"aud\"\nvideo/index.m3u8\n",
        "application/vnd.apple.mpegurl");
    ZREnginePreferences::usesTSForLiveStreams.set(true);
    auto downloader = prepared(QStringLiteral("/master.m3u8"));
    downloader->start();
    // stop() has to meet a running recording. The text shows that it has begun, and the further
    // 300 ms give media time to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader->progress().text.startsWith(QLatin1String("Recording")); }, 10000));
    QTest::qWait(300);
    downloader->stop();
    ASSERT_TRUE(finishes(*downloader));
    // Stopping is a normal end for a recording, not an error.
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    // Sound and picture apart are joined even where a recording keeps its segments as they are.
    EXPECT_EQ(codecsOf(tools, downloader->fileURL().toLocalFile()), (QStringList { "h264", "aac" }));
}

TEST(HLSSubtitleJoiner, CuesAreMovedByTheirSegmentsTimestampMap)
{
    // The first segment sets the zero point. Its 180000 ticks are 2 s at local 1 s, a shift of 1
    // s; 360000 are 4 s at local 0, a shift of 4 s. The second segment thus moves by 4 - 1 = 3 s,
    // from 0.5 to 3.5. Without a map the times stay.
    const QByteArray joined = ZRHLSSubtitleJoiner::join({
        "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:180000,LOCAL:00:00:01.000\n\n1\n00:00:01.000 --> 00:00:02.000 align:start\nOne\n",
        "\xEF\xBB\xBFWEBVTT\r\nX-TIMESTAMP-MAP=MPEGTS:360000,LOCAL:00:00:00.000\r\n\r\nNOTE a remark\r\n\r\n00:00.500 --> 00:01.000\r\nTwo\r\nlines\r\n",
        "WEBVTT\n\n00:00:09.000 --> 00:00:10.000\nNo map: as it is\n" });
    // One header remains, the cue number and the note are dropped, CRLF becomes LF and short times
    // gain their hours, while the cue setting align:start is kept.
    EXPECT_EQ(QString::fromUtf8(joined),
        QStringLiteral("WEBVTT\n\n00:00:01.000 --> 00:00:02.000 align:start\nOne\n\n00:00:03.500 --> 00:00:04.000\nTwo\nlines\n\n"
                       "00:00:09.000 --> 00:00:10.000\nNo map: as it is\n\n"));
}
