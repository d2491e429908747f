// 10,000 downloads added to a queue view that is on screen: the time to mirror and lay them
// out, the time of one re-sort, and the memory of the view against the rows it shows.
#include "BenchReport.h"
#include "TestEnvironment.h"

#include "ui/main_window/ZRCollectionView.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/main_window/ZRQueueManagerBase.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRPreferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>

namespace {
// Connects a real controller, progress manager, queue manager and collection view in one process
// and feeds them downloads that transfer nothing. Adding them all, one re-sort and a scroll
// through the list are measured in that order, each working on the state the previous one left.
// The exit code tells only whether every download reached both the manager and the view; missed
// targets show in the printed lines.
constexpr int downloadCount = 10000;

class BenchDownloader : public ZRDownloader {
public:
    explicit BenchDownloader(int number)
        : ZRDownloader(QUrl(QStringLiteral("http://127.0.0.1/%1.mp4").arg(number)), ZRDownloadQualities {})
    {
        Metadata metadata;
        // 7919 shares no factor with 10,000, so all titles differ and arrive out of order: number
        // 1 becomes "Video 7919", number 2 "Video 5838".
        metadata.title = QStringLiteral("Video %1").arg((number * 7919) % downloadCount);
        setMetadata(metadata);
        // Spreads progress over 0.00 to 0.99: number 1 gets 0.31, number 4 gets 0.24.
        setProgress(Progress { ((number * 31) % 100) / 100.0, {} }, SizeInformation {});
    }
    QString downloaderClassName() const override { return QStringLiteral("BenchDownloader"); }

protected:
    // Empty, so that no network or disk work mixes with the view's figures.
    void beginTransfer() override {}
    void suspendTransfer() override {}
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment environment;
    QApplication application(argc, argv);
    // Sorting by name makes every addition search the mirror.
    ZRPreferences::shared().setInteger(QStringLiteral("ZRQueueSorting"), 1);

    ZRDownloadsController::Dependencies dependencies;
    dependencies.queueFilePath = environment.dataHome() + QStringLiteral("/queue.json");
    ZRDownloadsController controller(dependencies);
    ZRProgressManager::Hooks hubHooks;
    hubHooks.applicationDelegateExists = [] { return false; };
    hubHooks.playSound = [](const QString&) {};
    ZRProgressManager hub(controller, hubHooks);

    ZRQueueManagerBase::Hooks hooks;
    hooks.makeRow = [](QWidget* parent) { return new QLabel(parent); };
    // The cast holds because makeRow creates nothing but labels; the two hooks must change
    // together.
    hooks.bindRow = [](QWidget* row, ZRDownloader* downloader) {
        static_cast<QLabel*>(row)->setText(downloader->metadata().title.value_or(QString()));
    };
    ZRQueueManagerBase manager(hub, controller, hooks);
    ZRCollectionView view;
    view.resize(900, 700);
    view.show();
    QLabel statistics;
    manager.setCollectionView(&view);
    manager.setStatisticsLabel(&statistics);
    // Lets the empty view finish showing itself before anything is timed.
    settle();

    QList<ZRDownloader*> downloads;
    // Created before the memory reading and the clock, so the downloads' own cost stays out of
    // both.
    for (int i = 0; i < downloadCount; ++i)
        downloads.append(new BenchDownloader(i));
    const qint64 rssBefore = BenchReport::statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    controller.addDownloaders(downloads);
    settle();
    const qint64 mirrorMs = timer.elapsed();
    const bool mirrored = manager.downloaders().size() == downloadCount && view.numberOfItems() == downloadCount;
    BenchReport::line(QStringLiteral("QueueViewMirror downloads=%1 ms=%2 target_ms=1000 status=%3")
                          .arg(downloadCount).arg(mirrorMs).arg(!mirrored ? "FAILED" : mirrorMs < 1000 ? "MET" : "MISSED"));

    // Switches away from the sorting set above, before the clock restarts. No settle follows the
    // sort, so work it leaves to the event loop is not in the figure.
    ZRPreferences::shared().setInteger(QStringLiteral("ZRQueueSorting"), 2);
    timer.restart();
    manager.sortDownloaders(true);
    const double resortMs = timer.nsecsElapsed() / 1e6;
    BenchReport::line(QStringLiteral("QueueViewResort downloads=%1 ms=%2 target_ms=20 status=%3")
                          .arg(downloadCount).arg(resortMs, 0, 'f', 2).arg(resortMs < 20 ? "MET" : "MISSED"));

    // Steps of half the view's 700 pixel height bring the rows past with overlap, so a view that
    // kept a widget for each row it had shown would exceed the bound below.
    for (int value = 0; value <= view.verticalScrollBar()->maximum(); value += 350)
        view.verticalScrollBar()->setValue(value);
    settle();
    const qint64 rssAfter = BenchReport::statusKiB("VmRSS");
    const int rowsInView = int(view.indexesForVisibleItems().size());
    const int widgets = view.createdItemCount();
    // With 12 rows in view, up to 28 widgets pass, however long the queue. This alone decides the
    // status; the memory growth is only reported.
    const bool proportional = widgets <= 2 * rowsInView + 4;
    BenchReport::line(QStringLiteral("QueueViewMemory downloads=%1 rows_in_view=%2 row_widgets=%3 rss_growth_kib=%4 status=%5")
                          .arg(downloadCount).arg(rowsInView).arg(widgets).arg(rssAfter - rssBefore)
                          .arg(proportional ? "MET" : "MISSED"));
    return mirrored ? 0 : 1;
}
