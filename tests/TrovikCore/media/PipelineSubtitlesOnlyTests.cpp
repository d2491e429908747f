/*
 * Covers the preference to save subtitles without their media, for a page that has a track and for
 * a direct download that has none. The fixture turns the preference on and serves a clip and a
 * track. Tests then check the folder and the server's record of requests, which shows whether the
 * media was fetched at all.
 */
#include "PipelineTestSupport.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/page/ZRPageDownloader.h"

#include <QDir>
#include <QTemporaryDir>

using namespace PipelineTestSupport;
using State = ZRDownloader::State;

namespace {

class PipelineSubtitlesOnlyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so tests here need not check for
        // ffmpeg themselves.
        if (!ZRFFmpegLocator::locate())
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(folder.isValid());
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(folder.path()));
        ZREnginePreferences::downloadSubtitlesOnly.set(true);
        // Postprocessing that would fail on a subtitle file, were it run on one.
        ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::AudioOnly);
        server.serveBytes(QStringLiteral("/media/clip.mp4"), QByteArray(4000, 'v'), "video/mp4");
        server.serveBytes(QStringLiteral("/en.vtt"), "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nAhoy\n", "text/vtt");
    }

    // Sorted by name, so the result can be compared with a list as it stands.
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    LoopbackHttpServer server;
    QTemporaryDir folder;
};

} // namespace

TEST_F(PipelineSubtitlesOnlyTest, APageWithATrackSavesOnlyTheSubtitlesWhereTheMediaWouldGo)
{
    server.serveBytes(QStringLiteral("/page"),
        "<html><head><title>Harbour</title></head><body><video src=\"/media/clip.mp4\">"
        "<track kind=\"subtitles\" srclang=\"en\" label=\"English\" src=\"/en.vtt\" default></video></body></html>",
        "text/html");
    // Starts without any qualities, so the video and its track have to come from reading the page
    // in prepare().
    ZRPageDownloader page(server.url(QStringLiteral("/page")), ZRDownloadQualities::empty());
    page.prepare();
    // start() must wait for this state, since the track is known only once the page has been
    // prepared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.state() == State::WaitingToStart; }, 10000));
    ASSERT_EQ(page.subtitleQualities().size(), 1);

    page.start();
    ASSERT_TRUE(finishes(page));
    ASSERT_FALSE(page.error().has_value()) << page.error()->message.toStdString();
    EXPECT_EQ(filesInFolder(), QStringList { "Harbour.en.srt" });
    // The download's file is the subtitle here, as there is no media file to point to.
    EXPECT_EQ(page.fileURL().toLocalFile(), folder.filePath(QStringLiteral("Harbour.en.srt")));
    EXPECT_TRUE(contents(folder.filePath(QStringLiteral("Harbour.en.srt"))).contains("Ahoy"));
    EXPECT_TRUE(server.requests(QStringLiteral("/media/clip.mp4")).isEmpty());
}

TEST_F(PipelineSubtitlesOnlyTest, ADownloadWithoutSubtitlesEndsInAnErrorAndFetchesNothing)
{
    ZRVideoQuality file;
    file.format = ZRVideoQuality::Format::MP4;
    file.url = server.url(QStringLiteral("/media/clip.mp4"));
    // One video quality and an empty list of subtitles.
    HTTPDirectDownloader downloader(file.url, { { file }, {} });
    downloader.start();
    ASSERT_TRUE(finishes(downloader));
    ASSERT_TRUE(downloader.error().has_value());
    EXPECT_FALSE(downloader.error()->message.isEmpty());
    EXPECT_TRUE(server.requests(QStringLiteral("/media/clip.mp4")).isEmpty());
    EXPECT_TRUE(filesInFolder().isEmpty());

    // Switched off again, the same download fetches its media as usual.
    ZREnginePreferences::downloadSubtitlesOnly.set(false);
    // The clip is 4000 equal bytes and no real video, so taking the audio out of it would fail.
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
    // The same object runs again after its failure: it has to drop the old error and follow the
    // preferences as they are now.
    downloader.restart();
    ASSERT_TRUE(finishes(downloader));
    ASSERT_FALSE(downloader.error().has_value()) << downloader.error()->message.toStdString();
    // No title was set, so the name comes from the URL.
    EXPECT_EQ(filesInFolder(), QStringList { "clip.mp4" });
}
