// Wall time of a chunked transfer against curl for the same file from the same loopback
// server, and how much the process grew while it ran.
#include "BenchReport.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TrovikCore/transfer/ZRHTTPTransfer.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Blocks in a local event loop until the transfer reports its end, then returns the elapsed
// seconds. The time comes back after a failure too, so the caller has to look at ok before it
// trusts the figure.
double runOurs(const QUrl& url, const QString& target, int connections, bool* ok)
{
    ZRHTTPTransfer::Options options;
    options.url = url;
    options.partialFilePath = target;
    options.maximumConnections = connections;
    ZRHTTPTransfer transfer(options, ZRNetworkAccess::manager(), nullptr);
    QEventLoop loop;
    ZRHTTPTransfer::Result result;
    // Connected before start so that the end cannot be missed. The result is copied out because
    // the signal's argument is a reference that need not outlive the handler.
    QObject::connect(&transfer, &ZRHTTPTransfer::finished, &loop, [&](const ZRHTTPTransfer::Result& finished) {
        result = finished;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    transfer.start();
    loop.exec();
    *ok = result.kind == ZRHTTPTransfer::Result::Kind::Success;
    return double(clock.nsecsElapsed()) / 1e9;
}

// Gives curl the same contract as runOurs: seconds as the return value, success through ok. The
// wait has no time limit, and it returns false when curl cannot be started, so the exit checks are
// then skipped.
double runCurl(const QUrl& url, const QString& target, bool* ok)
{
    QProcess curl;
    QElapsedTimer clock;
    // Started before the process is, so launching curl counts towards its time.
    clock.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), target, url.toString()});
    *ok = curl.waitForFinished(-1) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const qint64 mebibytes = arguments.size() > 1 ? arguments.at(1).toLongLong() : 1024;
    const int connections = arguments.size() > 2 ? arguments.at(2).toInt() : 4;

    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.bin"));
    {
        // Sparse: the server reads zeros from the page cache, so the disk stays out of the measurement.
        QFile file(source);
        // The shift turns MiB into bytes: 1024 becomes 1,073,741,824. The enclosing block closes
        // the file before the server is asked to serve it.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(mebibytes << 20))
            return 1;
    }
    LoopbackHttpServer server;
    if (!server.listenOnOwnThread())
        return 1;
    server.serveFile(QStringLiteral("/big.bin"), source);
    const QUrl url = server.url(QStringLiteral("/big.bin"));

    // Best of a few alternating rounds, so that a scheduling hiccup on either side does not decide the ratio.
    constexpr int kRounds = 3;
    // Taken after the server is set up and before the first round. The figure compared with it at
    // the end is the peak, so memory that a round used and then released still counts.
    const qint64 rssBefore = BenchReport::statusKiB("VmRSS");
    double ours = 0;
    double curl = 0;
    bool oursOk = true;
    bool curlOk = true;
    // One failed round on either side marks that side as failed for the whole run, though the
    // remaining rounds are still carried out.
    for (int round = 0; round < kRounds; ++round) {
        bool ok = false;
        const QString ourFile = folder.filePath(QStringLiteral("ours.part"));
        const double oursRound = runOurs(url, ourFile, connections, &ok);
        // A reported success is not enough: the file must also have the full length of the source.
        oursOk = oursOk && ok && QFileInfo(ourFile).size() == (mebibytes << 20);
        // The first round sets the value outright, since the initial 0 would win every comparison
        // with min.
        ours = round == 0 ? oursRound : std::min(ours, oursRound);
        QFile::remove(ourFile);

        const QString curlFile = folder.filePath(QStringLiteral("curl.bin"));
        const double curlRound = runCurl(url, curlFile, &ok);
        curlOk = curlOk && ok;
        curl = round == 0 ? curlRound : std::min(curl, curlRound);
        // Both outputs are deleted within their round, so every round writes new files and the
        // copies do not pile up on the disk.
        QFile::remove(curlFile);
    }
    // curl runs in its own process, so the high-water mark is ours alone.
    const qint64 growthKiB = BenchReport::statusKiB("VmHWM") - rssBefore;

    // With 0.450 s for ours and 0.500 s for curl the ratio is 0.90, which meets the goal.
    const double ratio = curl > 0 ? ours / curl : 0;
    const double growthMiB = double(growthKiB) / 1024.0;
    // A ratio of exactly 1.0 passes, while growth of exactly 64 MiB does not. The test uses
    // unrounded values, so a ratio of 1.004 is printed as 1.00 and still counts as missed.
    const bool met = oursOk && curlOk && ratio <= 1.0 && growthMiB < 64.0;
    BenchReport::line(QStringLiteral("transfer size_mib=%1 connections=%2 ours_s=%3 curl_s=%4 ratio=%5 goal_ratio=1.00 "
                                     "rss_growth_mib=%6 goal_rss_growth_mib=64 status=%7")
                          .arg(mebibytes)
                          .arg(connections)
                          .arg(ours, 0, 'f', 3)
                          .arg(curl, 0, 'f', 3)
                          .arg(ratio, 0, 'f', 2)
                          .arg(growthMiB, 0, 'f', 1)
                          .arg(!oursOk || !curlOk ? QStringLiteral("FAILED") : met ? QStringLiteral("MET") : QStringLiteral("MISSED")));
    return oursOk && curlOk ? 0 : 1;
}
