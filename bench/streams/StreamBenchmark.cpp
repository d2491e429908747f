// Wall time of a 600-segment HLS stream and a 600-segment DASH stream (picture and sound in
// representations of their own) from a loopback server into an MP4, against
// `ffmpeg -i URL -c copy` reading the same stream the same way. The figure that counts is the built
// application's, from process start to exit (an isolated home, automatic start, quit when done; the
// quit's one-second wait included); the engine's alone, in this process, is printed beside it.
// Median of three interleaved rounds. `profile` as an argument prints the application's log of its last
// run, each line at its time since the process started.
//
// The stream is shaped like a real one: 2 s segments of 720p at about 3 Mbit/s (several hundred KB
// each), cut from a 20 s clip of noisy picture (so it does not compress to nothing) looped by stream copy.
// Each kind is measured three times: from a server that answers at once (the peer's best case, one
// request after another costs it nothing) and from ones that wait a few milliseconds (the same network)
// or a nearby CDN's time to first byte before answering each request.
#include "AppRun.h"
#include "BenchReport.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int segments = 600;
constexpr int segmentSeconds = 2;
constexpr int clipSeconds = 20;
// Time to first byte of each answer, one line of each kind per value: none (ffmpeg's best case), a few
// milliseconds (a server on the same network) and a nearby CDN's.
constexpr int latenciesMs[] = { 0, 5, 20 };

QString routeOf(const QString& kind, int latencyMs)
{
    return latencyMs ? QStringLiteral("%1-ttfb%2").arg(kind).arg(latencyMs) : kind;
}
// When the queue is done the application waits this long before it quits.
constexpr double quitWaitSeconds = 1.0;

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// 720p at about 3 Mbit/s with sound; key frames every 2 s so every segment starts on one.
bool makeClip(const QString& ffmpeg, const QString& clip)
{
    return run(ffmpeg, { "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25,noise=alls=12:allf=t", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-t", QString::number(clipSeconds), "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "3M",
        "-maxrate", "3M", "-bufsize", "6M", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "aac",
        "-b:a", "128k", "-y", clip });
}

// Loops the clip (stream copy, timestamps running on) into `segments` segments in `directory`.
bool makeStream(const QString& ffmpeg, const QString& clip, const QString& directory, bool dash)
{
    QDir().mkpath(directory);
    QStringList arguments { "-v", "error", "-stream_loop", QString::number(segments * segmentSeconds / clipSeconds), "-i", clip, "-t",
        QString::number(segments * segmentSeconds), "-c", "copy" };
    if (dash)
        arguments += { "-seg_duration", QString::number(segmentSeconds), "-use_template", "1", "-use_timeline", "0", "-f", "dash", directory + "/m.mpd" };
    else
        arguments += { "-f", "hls", "-hls_time", QString::number(segmentSeconds), "-hls_list_size", "0", "-hls_segment_filename",
            directory + "/seg%d.ts", directory + "/index.m3u8" };
    return run(ffmpeg, arguments);
}

// Every file of `directory` under /<prefix>/, each answer after `delayMs`.
void serve(LoopbackHttpServer& server, const QString& directory, const QString& prefix, int delayMs)
{
    for (const QString& file : QDir(directory).entryList(QDir::Files)) {
        LoopbackHttpServer::Route route;
        route.filePath = directory + u'/' + file;
        route.delayMs = delayMs;
        server.setRoute(QStringLiteral("/%1/%2").arg(prefix, file), route);
    }
}

// The mean size of a media segment in KB (of the picture's, for DASH).
qint64 segmentKB(const QString& directory)
{
    qint64 bytes = 0;
    int count = 0;
    for (const QFileInfo& file : QDir(directory).entryInfoList({ "seg*.ts", "chunk-stream0-*" }, QDir::Files)) {
        bytes += file.size();
        ++count;
    }
    return count ? bytes / count / 1000 : 0;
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

// The application's log lines (each starts with its ISO time) at their offset from `started`.
void printProfile(const QString& logFile, const QDateTime& started, double exitSeconds)
{
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QDateTime at = QDateTime::fromString(QString::fromUtf8(line.left(line.indexOf(' '))), Qt::ISODateWithMs);
        if (at.isValid())
            std::printf("%+7lld ms %s\n", started.msecsTo(at), line.mid(line.indexOf(' ') + 1).constData());
        else if (!line.isEmpty())
            std::printf("           %s\n", line.constData());
    }
    std::printf("%+7lld ms (the process exits)\n", qint64(exitSeconds * 1000));
    std::fflush(stdout);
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
    // "hls" or "dash" runs only that kind; "profile" prints the application's log of its last run.
    const QStringList only = application.arguments().mid(1);
    const bool profile = only.contains(QStringLiteral("profile"));
    if (profile)
        qputenv("TROVIK_DEBUG_LOG", "1");
    const bool hls = !only.contains(QStringLiteral("dash")) || only.contains(QStringLiteral("hls"));
    const bool dash = !only.contains(QStringLiteral("hls")) || only.contains(QStringLiteral("dash"));
    QTemporaryDir media;
    QTemporaryDir downloads;
    LoopbackHttpServer server;
    const QString clip = media.filePath(QStringLiteral("clip.mp4"));
    bool made = server.listenOnOwnThread() && makeClip(tools->ffmpeg, clip);
    for (const bool isDASH : { false, true }) {
        if ((isDASH && !dash) || (!isDASH && !hls) || !made)
            continue;
        const QString kind = isDASH ? QStringLiteral("dash") : QStringLiteral("hls");
        made = makeStream(tools->ffmpeg, clip, media.filePath(kind), isDASH);
        for (const int latency : latenciesMs)
            serve(server, media.filePath(kind), routeOf(kind, latency), latency);
    }
    if (!made) {
        BenchReport::line(QStringLiteral("streams status=FAILED reason=fixtures"));
        return 1;
    }
    QFile::remove(clip);
    ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(downloads.path()));
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);

    bool allOk = true;
    for (const bool isDASH : { false, true }) {
        if ((isDASH && !dash) || (!isDASH && !hls))
            continue;
        const QString kind = isDASH ? QStringLiteral("dash") : QStringLiteral("hls");
        for (const int latency : latenciesMs) {
            const QString path = QStringLiteral("/%1/%2").arg(routeOf(kind, latency), isDASH ? QStringLiteral("m.mpd") : QStringLiteral("index.m3u8"));
            const QUrl url = server.url(path);
            std::vector<double> app, engine, theirs;
            QTemporaryDir logs;
            QDateTime lastStart;
            double lastSeconds = 0;
            bool lineOk = true;
            for (int round = 0; round < 3; ++round) {
                AppRun::IsolatedHome home([](ZRPreferences&) {});
                lastStart = QDateTime::currentDateTime();
                const AppRun::Run run = AppRun::runTrovik(home, { url.toString() }, 1, logs.filePath(QStringLiteral("trovik.log")));
                if (!run.ok)
                    std::fprintf(stderr, "the application's run failed (exit or files); its log: %s\n", qPrintable(logs.filePath("trovik.log")));
                app.push_back(run.seconds);
                lastSeconds = run.seconds;
                lineOk = lineOk && run.ok;

                bool ok = false;
                std::unique_ptr<ZRDownloader> downloader;
                if (isDASH)
                    downloader = std::make_unique<ZRDASHDownloader>(url, ZRDownloadQualities::empty());
                else
                    downloader = std::make_unique<ZRHLSDownloader>(url, ZRDownloadQualities::empty());
                engine.push_back(runOurs(*downloader, &ok));
                lineOk = lineOk && ok;
                theirs.push_back(runFFmpeg(tools->ffmpeg, url, downloads.filePath("ffmpeg.mp4"), &ok));
                lineOk = lineOk && ok;
            }
            allOk = allOk && lineOk;
            if (profile)
                printProfile(logs.filePath(QStringLiteral("trovik.log")), lastStart, lastSeconds);
            // The goal counts the whole run; beside it the run without the second the queue waits before quitting
            // (which the application must keep), and the engine's alone.
            const double peer = AppRun::median(theirs);
            const auto ratioTo = [peer](double seconds) { return peer > 0 ? seconds / peer : 0; };
            const double whole = AppRun::median(app);
            const double withoutWait = whole - quitWaitSeconds;
            BenchReport::line(QStringLiteral("streams kind=%1 segments=%2 segment_kb=%3 latency_ms=%4 trovik_s=%5 ffmpeg_s=%6 ratio=%7 "
                                             "trovik_less_quit_wait_s=%8 ratio_less_quit_wait=%9 engine_s=%10 engine_ratio=%11 "
                                             "goal_ratio=0.80 measure=process_start_to_exit status=%12")
                                  .arg(kind)
                                  .arg(segments)
                                  .arg(segmentKB(media.filePath(kind)))
                                  .arg(latency)
                                  .arg(whole, 0, 'f', 2)
                                  .arg(peer, 0, 'f', 2)
                                  .arg(ratioTo(whole), 0, 'f', 2)
                                  .arg(withoutWait, 0, 'f', 2)
                                  .arg(ratioTo(withoutWait), 0, 'f', 2)
                                  .arg(AppRun::median(engine), 0, 'f', 2)
                                  .arg(ratioTo(AppRun::median(engine)), 0, 'f', 2)
                                  .arg(AppRun::statusOf(ratioTo(whole) <= 0.8, lineOk)));
        }
    }
    return allOk ? 0 : 1;
}
