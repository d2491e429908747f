// The built application as a user runs it: an isolated home, downloads that start by themselves and a quit
// when the queue is done, timed from process start to exit against the tools a user would otherwise pick,
// on a loopback server (10,000 links: until the queue shows them). Runs are interleaved; each figure is the median of three.
#include "AppRun.h"
#include "BenchReport.h"
#include "LoopbackHttpServer.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/queue/ZRQueueStore.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
using namespace AppRun;
// Four scenarios launch the built program as a child process, and main picks them by name. A
// scenario registers its routes on the one shared loopback server, collects a Run per launch over
// kRuns rounds, reduces them with medians and prints one report line whose status needs both the
// goal met and the runs successful. Every launch of the application gets its own IsolatedHome, so
// settings and queue do not carry over between runs. Three scenarios let the application finish by
// itself through runTrovik; the link scenario ends it through runUntilQueueShows.
constexpr int kRuns = 3;
constexpr qint64 kGiB = qint64(1) << 30;

// Starts the program and ends it (SIGTERM, which it answers by saving and quitting) once its log says the
// queue shows `count` downloads: the statistics line under the queue is logged whenever it changes.
Run runUntilQueueShows(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment, int count)
{
    QProcess process;
    // With one merged stream the search below finds the line whether the program logs to standard
    // output or standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The words on both sides keep other counts from matching: for 10000, neither "1000 downloads"
    // nor "100000 downloads" contains this text. It has to follow the program's log wording
    // exactly, or the loop runs into its timeout.
    const QByteArray signal = "Updating stats to " + QByteArray::number(count) + " downloads";
    QElapsedTimer clock;
    Run run;
    if (!startTimed(process, program, arguments, environment, clock))
        return run;
    QByteArray pending;
    // The loop ends on the signal, on the timeout or when the program exits by itself; only the
    // signal sets ok.
    while (clock.elapsed() < kProcessTimeoutMs && process.state() == QProcess::Running) {
        // 50 ms is only the longest wait: the call returns as soon as output arrives, so it does
        // not round the measured time. It lets a silent program still reach the timeout check.
        process.waitForReadyRead(50);
        // A read can end in the middle of a line, so pieces are joined before the search. While no
        // newline has come, lastIndexOf gives -1, which is clamped to 0 and keeps everything.
        pending += process.readAll();
        if (pending.contains(signal)) {
            // Taken before the program is asked to quit, so saving and shutting down are not part
            // of the figure.
            run.seconds = double(clock.nsecsElapsed()) / 1e9;
            run.ok = true;
            break;
        }
        // Only the unfinished last line is kept.
        pending = pending.mid(qMax<qsizetype>(0, pending.lastIndexOf('\n')));
    }
    process.terminate();
    // The kill keeps a program that ignores the request from blocking the benchmark. It leaves
    // run.ok as it is, since the measurement is already over.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

// Gives an empty string when the program is not on the search path; manyFiles tests for that.
QString peer(const QString& name) { return QStandardPaths::findExecutable(name); }

// The median of each figure is taken on its own, so the three numbers may come from different
// runs.
struct Medians {
    double seconds, cpu, switches;
    bool ok;
};

Medians medians(const std::vector<Run>& runs)
{
    std::vector<double> seconds, cpu, switches;
    // No runs at all counts as not ok, which is what a skipped peer ends up with. One failed run
    // also clears the flag, though its figures still enter the medians.
    bool ok = !runs.empty();
    for (const Run& run : runs) {
        ok = ok && run.ok;
        seconds.push_back(run.seconds);
        cpu.push_back(run.cpuSeconds);
        switches.push_back(double(run.contextSwitches));
    }
    return { median(seconds), median(cpu), median(switches), ok };
}

void manyFiles(LoopbackHttpServer& server)
{
    constexpr int kFiles = 200;
    // Static, so that the lambda can use it without a capture however the setter takes its
    // argument.
    static constexpr int kConcurrency = 8;
    // 4 MiB a file, 800 MiB a run. The report line spells out size_mib=4 by hand, so the two
    // change together.
    const QByteArray body(4 << 20, 'm');
    QStringList links;
    for (int i = 0; i < kFiles; ++i) {
        const QString route = QStringLiteral("/many/%1.mp4").arg(i);
        server.serveBytes(route, body, "video/mp4");
        links << server.url(route).toString();
    }
    const QString aria2 = peer(QStringLiteral("aria2c"));
    std::vector<Run> ours, theirs;
    for (int run = 0; run < kRuns; ++run) {
        IsolatedHome home([](ZRPreferences& store) { ZREnginePreferences::maxNumberOfConcurrentDownloads.set(kConcurrency, store); });
        ours.push_back(runTrovik(home, links, kFiles));
        // Without aria2c the application is still measured, but the line reports FAILED because
        // there is nothing to compare with.
        if (aria2.isEmpty())
            continue;
        QTemporaryDir folder;
        QFile list(folder.filePath(QStringLiteral("links.txt")));
        list.open(QIODevice::WriteOnly);
        list.write(links.join(QLatin1Char('\n')).toUtf8());
        // Closing flushes the buffered links; aria2c reads the list as soon as it starts.
        list.close();
        // The peer gets the same concurrency as the application. Its downloads go to a subfolder,
        // so that links.txt is not among the files counted below.
        Run peerRun = runProcess(aria2, { QStringLiteral("-j%1").arg(kConcurrency), QStringLiteral("-q"), QStringLiteral("-d"),
            folder.filePath(QStringLiteral("out")), QStringLiteral("-i"), list.fileName() }, QProcessEnvironment::systemEnvironment());
        // A clean exit is not enough: all 200 files must be there as well.
        peerRun.ok = peerRun.ok && filesIn(folder.filePath(QStringLiteral("out"))) == kFiles;
        theirs.push_back(peerRun);
    }
    const Medians a = medians(ours);
    const Medians b = medians(theirs);
    // Below 1 the application is faster: 6 s against 8 s gives 0.75. A peer time of 0 gives ratio
    // 0, which would pass the goal, so the status also needs both ok flags.
    const double ratio = b.seconds > 0 ? a.seconds / b.seconds : 0;
    BenchReport::line(QStringLiteral("app_many_files files=%1 size_mib=4 concurrency=%2 trovik_s=%3 aria2c_s=%4 ratio=%5 goal=<=1.0 status=%6")
            .arg(kFiles).arg(kConcurrency).arg(a.seconds, 0, 'f', 2).arg(b.seconds, 0, 'f', 2).arg(ratio, 0, 'f', 2)
            .arg(aria2.isEmpty() ? QStringLiteral("FAILED(no aria2c)") : statusOf(ratio <= 1.0, a.ok && b.ok)));
}

// 10,000 links to tiny files, handed over three ways; timed from process start until the statistics line under
// the queue counts them all (the downloads then start; the run is ended there).
void tenThousandLinks(LoopbackHttpServer& server)
{
    constexpr int kLinks = 10000;
    QStringList links;
    for (int i = 0; i < kLinks; ++i)
        links << server.url(QStringLiteral("/tiny/clip%1.mp4").arg(i)).toString();
    // These routes must follow the same pattern as the links above. Bodies of 16 bytes keep
    // downloads that start before the run is ended cheap.
    for (int i = 0; i < kLinks; ++i)
        server.serveBytes(QStringLiteral("/tiny/clip%1.mp4").arg(i), QByteArray(16, 't'), "video/mp4");
    const auto concurrency = [](ZRPreferences& store) { ZREnginePreferences::maxNumberOfConcurrentDownloads.set(8, store); };
    const auto shown = [](const IsolatedHome& home, const QStringList& arguments) {
        return runUntilQueueShows(trovikBinary(), arguments, home.environment(), kLinks);
    };

    std::vector<Run> arguments, csv, saved;
    for (int run = 0; run < kRuns; ++run) {
        // Each of the three ways has a home of its own, so a queue left by one cannot add to the
        // count of another.
        IsolatedHome byArguments(concurrency);
        arguments.push_back(shown(byArguments, links));

        // A CSV import takes rows that have a url and a title.
        IsolatedHome byCSV(concurrency);
        QFile table(byCSV.path("links.csv"));
        table.open(QIODevice::WriteOnly);
        // Neither links nor titles hold commas or quotes, so the rows need no escaping: row 7 ends
        // in "/tiny/clip7.mp4,Clip 7".
        table.write("url,title\n");
        for (int i = 0; i < kLinks; ++i)
            table.write(links.at(i).toUtf8() + ",Clip " + QByteArray::number(i) + '\n');
        table.close();
        csv.push_back(shown(byCSV, { table.fileName() }));

        IsolatedHome bySavedQueue(concurrency);
        QList<ZRDownloader*> queued;
        for (const QString& link : links) {
            auto* downloader = new HTTPDirectDownloader(QUrl(link), ZRDownloadQualities::empty());
            // The downloaders are made in this process, outside the isolated home, so each is
            // pointed at that home's download folder explicitly.
            downloader->setCustomDestinationFolderURL(QUrl::fromLocalFile(bySavedQueue.downloads()));
            queued.append(downloader);
        }
        ZRQueueStore(bySavedQueue.queueFile()).save(queued);
        // The downloaders belong to this function and must live until the save has read them.
        qDeleteAll(queued);
        // No arguments here: the saved file is the only source of the 10,000 downloads.
        saved.push_back(shown(bySavedQueue, {}));
    }
    const Medians a = medians(arguments), c = medians(csv), s = medians(saved);
    const bool met = a.seconds < 1 && c.seconds < 1 && s.seconds < 1;
    BenchReport::line(QStringLiteral("app_ten_thousand_links links=%1 arguments_s=%2 csv_s=%3 saved_queue_s=%4 "
                                     "measure=start_until_queue_shows_them goal=<1s status=%5")
            .arg(kLinks).arg(a.seconds, 0, 'f', 2).arg(c.seconds, 0, 'f', 2).arg(s.seconds, 0, 'f', 2)
            .arg(statusOf(met, a.ok && c.ok && s.ok)));
}

// Start-up and the quit's wait cost switches of their own, measured on a tiny download and shown apart.
void cpuPerGiB(LoopbackHttpServer& server, const QString& bigFile)
{
    server.serveFile(QStringLiteral("/big.mp4"), bigFile, "video/mp4");
    server.serveBytes(QStringLiteral("/tiny.mp4"), QByteArray(16, 't'), "video/mp4");
    const QString link = server.url(QStringLiteral("/big.mp4")).toString();
    const QString curl = peer(QStringLiteral("curl"));
    std::vector<Run> ours, theirs, baselines;
    for (int run = 0; run < kRuns; ++run) {
        IsolatedHome home([](ZRPreferences&) {});
        ours.push_back(runTrovik(home, { link }, 1));
        QTemporaryDir folder;
        // curl also writes to disk, so both sides pay for storing the gigabyte. The folder lives
        // for one round, which removes the copy before the next.
        theirs.push_back(runProcess(curl, { QStringLiteral("-s"), QStringLiteral("-o"), folder.filePath(QStringLiteral("big.mp4")), link },
            QProcessEnvironment::systemEnvironment()));
        IsolatedHome baseline([](ZRPreferences&) {});
        baselines.push_back(runTrovik(baseline, { server.url(QStringLiteral("/tiny.mp4")).toString() }, 1));
    }
    const Medians a = medians(ours), b = medians(theirs), c = medians(baselines);
    // The CPU ratio compares whole processes, start-up included: 0.60 s against 0.50 s gives 1.20
    // and meets 1.3. Only the switches have the baseline taken off.
    const double cpuRatio = b.cpu > 0 ? a.cpu / b.cpu : 0;
    // For example, 900 switches with a baseline of 520 leave 380 for the transfer, under the limit
    // of 500.
    const qint64 transferSwitches = qint64(a.switches) - qint64(c.switches);
    BenchReport::line(QStringLiteral("app_cpu_per_gib trovik_cpu_s=%1 curl_cpu_s=%2 cpu_ratio=%3 trovik_switches=%4 curl_switches=%5 "
                                     "trovik_s=%6 curl_s=%7 baseline_cpu_s=%8 baseline_switches=%9 transfer_switches=%10 "
                                     "goal=cpu<=1.3x,transfer_switches<500 status=%11")
            .arg(a.cpu, 0, 'f', 2).arg(b.cpu, 0, 'f', 2).arg(cpuRatio, 0, 'f', 2).arg(qint64(a.switches)).arg(qint64(b.switches))
            .arg(a.seconds, 0, 'f', 2).arg(b.seconds, 0, 'f', 2).arg(c.cpu, 0, 'f', 2).arg(qint64(c.switches)).arg(transferSwitches)
            .arg(statusOf(cpuRatio <= 1.3 && transferSwitches < 500, a.ok && b.ok && c.ok)));
}

// The limiter: the achieved rate of one throttled download (start-up and the quit's wait taken off, as
// measured on a tiny download) and the CPU it costs.
void limiter(LoopbackHttpServer& server)
{
    // std::optional's constructor binds a reference to this inside a lambda without captures,
    // which needs static storage.
    static constexpr qint64 kRate = 5 * 1000 * 1000;
    // Decimal units like the rate: 30 MB at 5 MB/s should take 6 s.
    constexpr qint64 kSize = 30 * 1000 * 1000;
    server.serveBytes(QStringLiteral("/limited.mp4"), QByteArray(kSize, 'l'), "video/mp4");
    server.serveBytes(QStringLiteral("/baseline.mp4"), QByteArray(16, 'b'), "video/mp4");
    const auto limited = [](ZRPreferences& store) { ZREnginePreferences::downloadThrottle.set(std::optional<qint64>(kRate), store); };
    std::vector<Run> runs, baselines;
    for (int run = 0; run < kRuns; ++run) {
        // The baseline runs under the same limit, so the two runs differ only in the size of the
        // file.
        IsolatedHome baseline(limited);
        baselines.push_back(runTrovik(baseline, { server.url(QStringLiteral("/baseline.mp4")).toString() }, 1));
        IsolatedHome home(limited);
        runs.push_back(runTrovik(home, { server.url(QStringLiteral("/limited.mp4")).toString() }, 1));
    }
    const Medians a = medians(runs), b = medians(baselines);
    // With medians of 7.5 s and 1.5 s the transfer took 6 s, which is 5 MB/s. A difference of zero
    // or less gives rate 0, hence an error of 100% and a missed goal.
    const double transferSeconds = a.seconds - b.seconds;
    const double rate = transferSeconds > 0 ? double(kSize) / transferSeconds : 0;
    // Too fast counts as much as too slow. A transfer of 6.3 s gives 4.76 MB/s, an error of 4.8%,
    // and misses the 3% goal.
    const double error = std::abs(rate - double(kRate)) / double(kRate);
    BenchReport::line(QStringLiteral("app_limiter limit_mb_s=%1 achieved_mb_s=%2 error_pct=%3 cpu_s=%4 baseline_cpu_s=%5 "
                                     "switches=%6 baseline_switches=%7 goal=error<3% status=%8")
            .arg(double(kRate) / 1e6, 0, 'f', 2).arg(rate / 1e6, 0, 'f', 2).arg(error * 100, 0, 'f', 1).arg(a.cpu, 0, 'f', 2)
            .arg(b.cpu, 0, 'f', 2).arg(qint64(a.switches)).arg(qint64(b.switches)).arg(statusOf(error < 0.03, a.ok && b.ok)));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    HTTPDirectDownloader::registerKind();
    LoopbackHttpServer server;
    // The scenarios block this thread while they wait for child processes, so the server must
    // answer from a thread of its own.
    if (!server.listenOnOwnThread()) {
        BenchReport::line(QStringLiteral("app status=FAILED reason=no_loopback_server"));
        return 1;
    }
    // Takes any of many, cpu, limiter and links; without arguments all four run.
    const QStringList only = application.arguments().mid(1);
    const auto wanted = [&](const QString& name) { return only.isEmpty() || only.contains(name); };
    if (wanted(QStringLiteral("many")))
        manyFiles(server);
    if (wanted(QStringLiteral("cpu"))) {
        // Written only when it is fetched: a gigabyte costs the other runs seconds of disk.
        QTemporaryDir scratch;
        const QString bigFile = scratch.filePath(QStringLiteral("big.bin"));
        QFile file(bigFile);
        file.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 20, 'g');
        // 1024 blocks of 1 MiB make exactly 1 GiB.
        for (qint64 written = 0; written < kGiB; written += block.size())
            file.write(block);
        // Closed before serving, so that buffered data is on file. The scratch folder outlives the
        // call below, which is the only user of this file.
        file.close();
        cpuPerGiB(server, bigFile);
    }
    if (wanted(QStringLiteral("limiter")))
        limiter(server);
    if (wanted(QStringLiteral("links")))
        tenThousandLinks(server);
    // Missed goals do not change the exit code; they show only in the status of the printed lines.
    return 0;
}
