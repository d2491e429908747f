#pragma once

#include "LoopbackHttpServer.h"
#include "TrovikCore/ZRDownloader.h"
#include "TrovikCore/ZRFFmpegLocator.h"
#include "TrovikCore/ZRMediaProbe.h"

#include <QFile>
#include <QProcess>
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

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList codecsOf(const ZRFFmpegLocator::Tools& tools, const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(tools.ffprobe, ZRMediaProbe::arguments(path));
    EXPECT_TRUE(ffprobe.waitForFinished(30000));
    QStringList codecs;
    if (const std::optional<ZRMediaProbe::Info> info = ZRMediaProbe::parse(ffprobe.readAllStandardOutput()))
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

} // namespace PipelineTestSupport
