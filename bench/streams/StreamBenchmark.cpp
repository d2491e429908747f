// Wall time of a 600-segment HLS stream and a 600-segment DASH stream (picture and sound in
// representations of their own) from a loopback server into an MP4, against
// `ffmpeg -i URL -c copy` reading the same stream the same way. Median of three interleaved rounds.
#include "BenchReport.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int segments = 600;
constexpr int segmentSeconds = 2;

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Cuts a clip of `segments` segments into `directory` and serves every file under /<name>/.
bool makeStream(const QString& ffmpeg, LoopbackHttpServer& server, const QString& directory, const QString& name, bool dash)
{
    QDir().mkpath(directory);
    QStringList arguments { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100", "-t", QString::number(segments * segmentSeconds), "-c:v", "libx264", "-preset", "ultrafast",
        "-g", "50", "-c:a", "aac" };
    if (dash)
        arguments += { "-seg_duration", QString::number(segmentSeconds), "-use_template", "1", "-use_timeline", "0", "-f", "dash", directory + "/m.mpd" };
    else
        arguments += { "-f", "hls", "-hls_time", QString::number(segmentSeconds), "-hls_list_size", "0", "-hls_segment_filename",
            directory + "/seg%d.ts", directory + "/index.m3u8" };
    if (!run(ffmpeg, arguments))
        return false;
    for (const QString& file : QDir(directory).entryList(QDir::Files))
        server.serveFile(QStringLiteral("/%1/%2").arg(name, file), directory + u'/' + file);
    return true;
}

double runOurs(ZRDownloader& downloader, bool* ok)
{
    QEventLoop loop;
    QObject::connect(&downloader, &ZRDownloader::stateChanged, &loop, [&](ZRDownloader::State state) {
        if (state == ZRDownloader::State::WaitingToStart || state == ZRDownloader::State::Finished)
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    downloader.prepare();
    if (downloader.state() == ZRDownloader::State::Preparing)
        loop.exec();
    downloader.start();
    if (downloader.state() != ZRDownloader::State::Finished)
        loop.exec();
    *ok = downloader.state() == ZRDownloader::State::Finished && !downloader.error();
    if (downloader.error())
        std::fprintf(stderr, "%s\n", qPrintable(downloader.error()->message));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(downloader.fileURL().toLocalFile());
    return seconds;
}

double runFFmpeg(const QString& ffmpeg, const QUrl& url, const QString& target, bool* ok)
{
    QElapsedTimer clock;
    clock.start();
    *ok = run(ffmpeg, { "-v", "error", "-nostdin", "-i", url.toString(), "-c", "copy", "-y", target });
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(target);
    return seconds;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QApplication application(argc, argv);
    const std::optional<ZRFFmpegLocator::Tools> tools = ZRFFmpegLocator::locate();
    if (!tools) {
        BenchReport::line(QStringLiteral("streams status=FAILED reason=no-ffmpeg"));
        return 1;
    }
    // "hls" or "dash" as the first argument runs only that kind.
    const QString only = application.arguments().value(1);
    QTemporaryDir media;
    QTemporaryDir downloads;
    LoopbackHttpServer server;
    const bool hls = only.isEmpty() || only == QLatin1String("hls");
    const bool dash = only.isEmpty() || only == QLatin1String("dash");
    if (!server.listenOnOwnThread() || (hls && !makeStream(tools->ffmpeg, server, media.filePath("hls"), "hls", false))
        || (dash && !makeStream(tools->ffmpeg, server, media.filePath("dash"), "dash", true))) {
        BenchReport::line(QStringLiteral("streams status=FAILED reason=fixtures"));
        return 1;
    }
    ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(downloads.path()));
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
    ZREnginePreferences::maximumNumberOfConnectionsPerDownload.set(4);

    bool allOk = true;
    for (const bool isDASH : { false, true }) {
        if ((isDASH && !dash) || (!isDASH && !hls))
            continue;
        const QUrl url = server.url(isDASH ? QStringLiteral("/dash/m.mpd") : QStringLiteral("/hls/index.m3u8"));
        QList<double> ours, theirs;
        for (int round = 0; round < 3; ++round) {
            bool ok = false;
            std::unique_ptr<ZRDownloader> downloader;
            if (isDASH)
                downloader = std::make_unique<ZRDASHDownloader>(url, ZRDownloadQualities::empty());
            else
                downloader = std::make_unique<ZRHLSDownloader>(url, ZRDownloadQualities::empty());
            ours.append(runOurs(*downloader, &ok));
            allOk = allOk && ok;
            theirs.append(runFFmpeg(tools->ffmpeg, url, downloads.filePath("ffmpeg.mp4"), &ok));
            allOk = allOk && ok;
        }
        const double ratio = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
        BenchReport::line(QStringLiteral("streams kind=%1 segments=%2 ours_s=%3 ffmpeg_s=%4 ratio=%5 goal_ratio=0.80 status=%6")
                              .arg(isDASH ? QStringLiteral("dash") : QStringLiteral("hls"))
                              .arg(segments)
                              .arg(median(ours), 0, 'f', 2)
                              .arg(median(theirs), 0, 'f', 2)
                              .arg(ratio, 0, 'f', 2)
                              .arg(!allOk ? QStringLiteral("FAILED") : ratio <= 0.8 ? QStringLiteral("MET") : QStringLiteral("MISSED")));
    }
    return allOk ? 0 : 1;
}
