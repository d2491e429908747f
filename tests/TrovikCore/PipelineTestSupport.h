#pragma once

#include "LoopbackHttpServer.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/postprocessing/ZRMediaProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Media made by ffmpeg at test time and the waits the pipeline tests share.
namespace PipelineTestSupport {

// A one-second clip; `codecs` are ffmpeg output options.
inline QString makeMedia(const ZRFFmpegLocator::Tools& tools, const QString& path, const QStringList& codecs,
    const QStringList& extraOutput = {})
{
    QStringList arguments { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100", "-t", "1" };
    arguments += codecs;
    arguments += extraOutput;
    arguments += { "-y", "file:" + path };
    QProcess ffmpeg;
    ffmpeg.start(tools.ffmpeg, arguments);
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

// An HLS stream of half-second segments cut by ffmpeg into `directory`, every file served
// under /<name>/ as "/<name>/index.m3u8" and "/<name>/seg<N>.ts".
inline void makeHLSStream(const ZRFFmpegLocator::Tools& tools, LoopbackHttpServer& server, const QString& directory,
    const QString& name, const QString& size, const QStringList& extra = {}, int seconds = 2)
{
    QDir().mkpath(directory);
    makeMedia(tools, directory + QStringLiteral("/index.m3u8"),
        { "-s", size, "-t", QString::number(seconds), "-c:v", "libx264", "-g", "5", "-c:a", "aac", "-f", "hls", "-hls_time", "0.5",
            "-hls_list_size", "0", "-hls_segment_filename", directory + QStringLiteral("/seg%d.ts") },
        extra);
    for (const QString& file : QDir(directory).entryList(QDir::Files))
        server.serveFile(QStringLiteral("/%1/%2").arg(name, file), directory + u'/' + file,
            file.endsWith(QLatin1String(".m3u8")) ? "application/vnd.apple.mpegurl" : "video/mp2t");
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What ffprobe says of the file; none when it cannot read it.
inline std::optional<ZRMediaProbe::Info> probe(const ZRFFmpegLocator::Tools& tools, const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(tools.ffprobe, ZRMediaProbe::arguments(path));
    EXPECT_TRUE(ffprobe.waitForFinished(30000));
    return ZRMediaProbe::parse(ffprobe.readAllStandardOutput());
}

inline QStringList codecsOf(const ZRFFmpegLocator::Tools& tools, const QString& path)
{
    QStringList codecs;
    if (const std::optional<ZRMediaProbe::Info> info = probe(tools, path))
        for (const ZRMediaProbe::Stream& stream : info->streams)
            codecs.append(stream.codec);
    return codecs;
}

inline bool finishes(const ZRDownloader& downloader, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&] { return downloader.state() == ZRDownloader::State::Finished; }, timeoutMs);
}

// Every state a downloader enters, in order.
inline std::shared_ptr<QList<ZRDownloader::State>> recordStates(ZRDownloader& downloader)
{
    auto states = std::make_shared<QList<ZRDownloader::State>>();
    QObject::connect(&downloader, &ZRDownloader::stateChanged, &downloader,
        [states](ZRDownloader::State state) { states->append(state); });
    return states;
}

// ffmpeg and ffprobe; the test is skipped where they are not installed.
class FFmpegTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<ZRFFmpegLocator::Tools> located = ZRFFmpegLocator::locate();
        if (!located)
            GTEST_SKIP() << "ffmpeg is not installed";
        tools = *located;
    }

    ZRFFmpegLocator::Tools tools;
};

// ffmpeg, a loopback server, a folder for media made at test time and the download folder.
class MediaServerTest : public FFmpegTest {
protected:
    void SetUp() override
    {
        FFmpegTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(media.isValid() && folder.isValid());
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(folder.path()));
    }

    LoopbackHttpServer server;
    QTemporaryDir media;
    QTemporaryDir folder;
};

} // namespace PipelineTestSupport
