/*
 * Downloads a file with two subtitle tracks, WebVTT and ASS, from a loopback server and checks
 * that both end up beside it as SRT. The tracks are picked by title from the preferences, and
 * ffmpeg has to be installed for the test to run.
 */
#include "PipelineTestSupport.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QDir>
#include <QTemporaryDir>

using namespace PipelineTestSupport;

TEST(PipelineSubtitles, TracksInTwoFormatsAreSavedBesideTheFileAsSRT)
{
    if (!ZRFFmpegLocator::locate())
        GTEST_SKIP() << "ffmpeg is not installed";
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    QTemporaryDir folder;
    server.serveBytes(QStringLiteral("/clip.mp4"), QByteArray(3000, 'v'), "video/mp4");
    server.serveBytes(QStringLiteral("/en.vtt"), "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHello\n", "text/vtt");
    server.serveBytes(QStringLiteral("/de.ass"),
        "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,Hallo\n",
        "text/x-ssa");
    // Set before the downloader is made, because the tracks are expected to be marked by title
    // before start().
    ZREnginePreferences::subtitleDownloadMode.set(ZRSubtitleDownloadMode::ByTitle);
    ZREnginePreferences::setAutomaticSubtitleSelectionTitles({ QStringLiteral("English"), QStringLiteral("Deutsch") });

    ZRDownloadQualities qualities;
    ZRVideoQuality file;
    file.format = ZRVideoQuality::Format::MP4;
    file.url = server.url(QStringLiteral("/clip.mp4"));
    qualities.videoQualities = { file };
    for (const auto& [name, language, path] : { std::tuple { "English", "en", "/en.vtt" }, std::tuple { "Deutsch", "de", "/de.ass" } }) {
        ZRSubtitleQuality track;
        track.name = QString::fromLatin1(name);
        track.languageCode = QString::fromLatin1(language);
        track.url = server.url(QString::fromLatin1(path));
        // The format is taken from the extension in the URL, here vtt and ass, and not from the
        // served content type.
        track.format = ZRSubtitleFormat::fromExtensionOrMimeType(QFileInfo(track.url.path()).suffix());
        qualities.subtitleQualities.append(track);
    }
    HTTPDirectDownloader downloader(file.url, qualities);
    downloader.setCustomDestinationFolderURL(QUrl::fromLocalFile(folder.path()));
    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("Clip");
    downloader.setMetadata(metadata);
    EXPECT_TRUE(downloader.subtitleQualities()[0].isEnabled);
    downloader.start();
    ASSERT_TRUE(finishes(downloader));
    ASSERT_FALSE(downloader.error().has_value()) << downloader.error()->message.toStdString();
    // The language code goes between the title and the extension, which keeps the two tracks from
    // claiming one name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
        (QStringList { "Clip.de.srt", "Clip.en.srt", "Clip.mp4" }));
    // SRT has a comma before the milliseconds where WebVTT has a dot, so this shows a conversion
    // and not just a new extension.
    EXPECT_TRUE(contents(folder.filePath("Clip.en.srt")).contains("00:00:00,000 --> 00:00:01,000"));
    EXPECT_TRUE(contents(folder.filePath("Clip.de.srt")).contains("Hallo"));
}
