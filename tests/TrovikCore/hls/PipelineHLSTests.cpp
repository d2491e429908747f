/*
 * Runs whole HLS downloads from playlist to finished file: a choice between variants, an encrypted
 * stream and a live recording. makeStream puts real segments on the loopback server, stream builds
 * a downloader that writes into folder, and prepares must have run before start, as the quality is
 * chosen there. Success is read from the downloader's error, from the codecs found in the file
 * and, for the variants, from the server's request log.
 */
#include "PipelineTestSupport.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"

#include <QDir>
#include <QTemporaryDir>

using namespace PipelineTestSupport;
using State = ZRDownloader::State;

namespace {

class PipelineHLSTest : public MediaServerTest {
protected:

    // A two-second stream cut into segments by ffmpeg, every file served under /<name>/.
    void makeStream(const QString& name, const QString& size, const QStringList& extra = {})
    {
        makeHLSStream(tools, server, media.filePath(name), name, size, extra);
    }

    std::unique_ptr<ZRHLSDownloader> stream(const QString& path)
    {
        auto downloader = std::make_unique<ZRHLSDownloader>(server.url(path), ZRDownloadQualities::empty());
        downloader->setCustomDestinationFolderURL(QUrl::fromLocalFile(folder.path()));
        return downloader;
    }

    // True as soon as Preparing is left, even for a failure; a test that depends on readiness has
    // to check the state or the quality itself.
    static bool prepares(ZRDownloader& downloader)
    {
        downloader.prepare();
        return QTest::qWaitFor([&] { return downloader.state() != State::Preparing; }, 10000);
    }

};

} // namespace

TEST_F(PipelineHLSTest, AMasterPlaylistOffersItsVariantsAndTheChosenOneBecomesAnMP4)
{
    makeStream(QStringLiteral("small"), QStringLiteral("64x48"));
    makeStream(QStringLiteral("large"), QStringLiteral("128x96"));
    // The variant addresses are relative, so small/index.m3u8 resolves against /master.m3u8 to
    // /small/index.m3u8.
    server.serveBytes(QStringLiteral("/master.m3u8"),
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=64x48,CODECS=\"avc1.42c00a,mp4a.40.2\"\nsmall/index.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=128x96,CODECS=\"avc1.42c00a,mp4a.40.2\"\nlarge/index.m3u8\n",
        "application/vnd.apple.mpegurl");
    ZREnginePreferences::qualitySelectionPreference.set(ZRQualitySelectionPreference::CustomSizeLimit);
    // The large variant is 96 high and would fit, but its width of 128 is over 100; only 64x48
    // fits both ways.
    ZREnginePreferences::setCustomSizeLimit(QSize(100, 100));
    auto downloader = stream(QStringLiteral("/master.m3u8"));
    ASSERT_TRUE(prepares(*downloader));
    ASSERT_EQ(downloader->state(), State::WaitingToStart);
    ASSERT_EQ(downloader->qualities().size(), 2);
    EXPECT_EQ(downloader->qualities()[1].height, 96);
    // BANDWIDTH counts bits per second, the quality kilobits: 600000 becomes 600.
    EXPECT_EQ(downloader->qualities()[1].bitrate, 600);
    ASSERT_TRUE(downloader->selectedQuality().has_value());
    EXPECT_EQ(downloader->selectedQuality()->url, server.url(QStringLiteral("/small/index.m3u8")));

    const auto states = recordStates(*downloader);
    downloader->start();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    EXPECT_TRUE(downloader->fileURL().toLocalFile().endsWith(QLatin1String(".mp4"))) << downloader->fileURL().toLocalFile().toStdString();
    EXPECT_EQ(downloader->fileNamePathExtension(), QStringLiteral("mp4"));
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(codecsOf(tools, downloader->fileURL().toLocalFile()), (QStringList { "h264", "aac" }));
    // Joined while downloading: no conversion pass after the last segment.
    EXPECT_FALSE(states->contains(State::Postprocessing));
    EXPECT_TRUE(server.requests(QStringLiteral("/large/seg0.ts")).isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(PipelineHLSTest, AnAES128StreamIsDecryptedEndToEnd)
{
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    QFile keyFile(media.filePath("stream.key"));
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(key);
    keyFile.close();
    QFile info(media.filePath("key.info"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // The first line is the address written into the playlist, the second the local file ffmpeg
    // encrypts with. Both files are closed before makeStream, so ffmpeg finds their full contents.
    info.write(server.url(QStringLiteral("/stream.key")).toString().toUtf8() + "\n" + keyFile.fileName().toUtf8() + "\n");
    info.close();
    server.serveBytes(QStringLiteral("/stream.key"), key);
    makeStream(QStringLiteral("secret"), QStringLiteral("64x48"), { "-hls_key_info_file", info.fileName() });
    // Proves the stream really is encrypted; a clear one would pass the rest without any
    // decryption.
    ASSERT_TRUE(contents(media.filePath("secret/index.m3u8")).contains("METHOD=AES-128"));

    ZREnginePreferences::disableHLSAndDASHPostprocessing.set(true);
    auto downloader = stream(QStringLiteral("/secret/index.m3u8"));
    ASSERT_TRUE(prepares(*downloader));
    downloader->start();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    // Kept as the joined transport stream, which ffprobe reads only when decrypted.
    EXPECT_TRUE(downloader->fileURL().toLocalFile().endsWith(QLatin1String(".ts")));
    EXPECT_EQ(codecsOf(tools, downloader->fileURL().toLocalFile()), (QStringList { "h264", "aac" }));
}

TEST_F(PipelineHLSTest, ALiveStreamIsRecordedUntilStoppedAndKeepsWhatItHas)
{
    makeStream(QStringLiteral("live"), QStringLiteral("64x48"));
    QByteArray playlist = contents(media.filePath("live/index.m3u8"));
    // With the end tag and the VOD type gone the playlist reads as live, which isLive checks
    // below.
    playlist.replace("#EXT-X-ENDLIST\n", "");
    playlist.replace("#EXT-X-PLAYLIST-TYPE:VOD\n", "");
    server.serveBytes(QStringLiteral("/live/index.m3u8"), playlist, "application/vnd.apple.mpegurl");

    auto downloader = stream(QStringLiteral("/live/index.m3u8"));
    ASSERT_TRUE(prepares(*downloader));
    ASSERT_TRUE(downloader->selectedQuality() && downloader->selectedQuality()->isLive);
    downloader->start();
    // A request for the third segment shows the recording moving on, but not that bytes have
    // arrived; the second wait makes sure there is something to keep when it stops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/live/seg2.ts")).isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader->sizeInformation().received > 0; }, 10000));
    // Nothing in the playlist ends this download, so stop does, and it must count as success and
    // not as a failure.
    downloader->stop();
    ASSERT_TRUE(finishes(*downloader));
    ASSERT_FALSE(downloader->error().has_value()) << downloader->error()->message.toStdString();
    EXPECT_TRUE(downloader->fileURL().toLocalFile().endsWith(QLatin1String(".ts")));
    EXPECT_GT(QFileInfo(downloader->fileURL().toLocalFile()).size(), 0);
    EXPECT_FALSE(codecsOf(tools, downloader->fileURL().toLocalFile()).isEmpty());
}
