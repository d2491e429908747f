// 10,000 links handed to processLinks at once: time until every one is queued, and the
// memory each queued download costs.
#include "BenchReport.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsControllerDelegate.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

namespace {

// The empty overrides let the controller report every other event at no cost to the timing. Only
// the end of link processing matters here: it stores the failure count and stops the loop that
// main waits in.
class EndOfProcessing : public ZRDownloadsControllerDelegate {
public:
    QEventLoop loop;
    int failed = 0;
    void downloadsControllerDownloaderDidBegin(ZRDownloadsController*, ZRDownloader*) override {}
    void downloadsControllerDownloaderDidFinish(ZRDownloadsController*, ZRDownloader*) override {}
    void downloadsControllerDownloaderDidUpdateMetadata(ZRDownloadsController*, ZRDownloader*, const ZRDownloader::Metadata&) override {}
    void downloadsControllerDownloaderDidUpdateProgress(ZRDownloadsController*, ZRDownloader*, const ZRDownloader::Progress&) override {}
    void downloadsControllerDownloaderDidUpdateState(ZRDownloadsController*, ZRDownloader*, ZRDownloader::State) override {}
    void downloadsControllerDidAddDownloader(ZRDownloadsController*, ZRDownloader*) override {}
    void downloadsControllerDidRemoveDownloader(ZRDownloadsController*, ZRDownloader*) override {}
    void downloadsControllerWillStartProcessingLinks(ZRDownloadsController*) override {}
    void downloadsControllerDidEndProcessingLinks(ZRDownloadsController*, const QList<ZRProcessedURL>& failedLinks) override
    {
        // Stored before the loop is told to quit, because main reads the count once exec has
        // returned.
        failed = int(failedLinks.size());
        loop.quit();
    }
};

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QApplication application(argc, argv);
    // An argument that is not a number becomes 0 through toInt, which leaves the link list empty.
    const int count = application.arguments().size() > 1 ? application.arguments().at(1).toInt() : 10000;

    LoopbackHttpServer server;
    if (!server.listenOnOwnThread())
        return 1;
    QList<QUrl> links;
    // Each index gives a path of its own, so no two links are equal. Bodies and links are built
    // before the memory baseline is read, which keeps their cost out of the growth figure.
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("/media/%1.mp4").arg(i);
        server.serveBytes(path, QByteArray(1024, 'm'), "video/mp4");
        links.append(server.url(path));
    }
    QTemporaryDir folder;
    // Queued, not downloaded: the measurement is the queue's own cost.
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    // The run counts as complete only when the queue holds exactly as many downloads as there were
    // links, so none may be left out.
    ZREnginePreferences::skipDuplicateDownloads.set(false);
    ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(folder.path()));
    ZRDownloadsController controller({folder.filePath(QStringLiteral("queue.json")), nullptr, nullptr});
    EndOfProcessing delegate;
    controller.setDelegate(&delegate);

    // Read once the server, the links and the controller exist, so that the later difference
    // covers only what is added from processLinks onwards.
    const qint64 rssBefore = BenchReport::statusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    controller.processLinks(links, std::nullopt, ZRDownloader::PostProcessingOption::AsSetInSettings);
    // Processing may already be over when processLinks returns. The delegate's quit would then
    // have come before exec, and entering the loop would wait for a signal that has already
    // passed.
    if (controller.isProcessingLinks())
        delegate.loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const qint64 growthKiB = BenchReport::statusKiB("VmRSS") - rssBefore;
    const int queued = controller.numberOfDownloaders();
    // Growth of 120,000 KiB over 10,000 queued downloads gives 12.00 KiB each, below the limit of
    // 16. An empty queue gives 0 instead of a division by zero.
    const double perDownloadKiB = queued > 0 ? double(growthKiB) / queued : 0;
    const bool complete = queued == count;
    const bool met = complete && seconds < 2.0 && perDownloadKiB < 16.0;
    BenchReport::line(QStringLiteral("queue_links links=%1 queued=%2 failed=%3 seconds=%4 goal_seconds=2.0 "
                                     "kib_per_download=%5 goal_kib_per_download=16 status=%6")
                          .arg(count)
                          .arg(queued)
                          .arg(delegate.failed)
                          .arg(seconds, 0, 'f', 3)
                          .arg(perDownloadKiB, 0, 'f', 2)
                          .arg(!complete ? QStringLiteral("FAILED") : met ? QStringLiteral("MET") : QStringLiteral("MISSED")));
    // A missed goal still exits with 0; only an incomplete queue makes the process fail.
    return complete ? 0 : 1;
}
