// 100,000 completed downloads with preview images: the time until the history window shows
// its first cards, the time of a filter, scrolling through, and what the window costs in memory.
#include "BenchReport.h"
#include "TestEnvironment.h"

#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "ui/history/ZRCompletedDownloadsCollectionView.h"
#include "ui/history/ZRHistoryListModel.h"
#include "ui/history/ZRHistoryWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace {
// Fills the shared store of completed downloads, then drives the real history window through
// opening, four searches and a scroll from top to bottom. The store is filled before the first
// memory reading, and the second reading follows the scroll, so the growth covers the window's
// work and not the loading of the records. The exit code tells only whether the expected rows were
// listed; missed time and memory targets show in the printed status.
constexpr int recordCount = 100000;

QByteArray smallPreview()
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor(70, 110, 160));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return data;
}

void fillHistory()
{
    // Encoded once; the records share this one array through Qt's implicit sharing.
    const QByteArray preview = smallPreview();
    const QStringList words = { QStringLiteral("Café"), QStringLiteral("Concert"), QStringLiteral("Lecture"), QStringLiteral("News") };
    QList<ZRCompletedDownloadRecord> batch;
    for (int i = 0; i < recordCount; ++i) {
        ZRCompletedDownloadRecord record;
        // Record 12345 becomes "Concert number 12345", the one title the first filter below should
        // find, in spite of its capitals.
        record.title = QStringLiteral("%1 number %2").arg(words.at(i % words.size())).arg(i);
        // The 50 hosts take turns, so each has 2,000 records.
        record.url = QUrl(QStringLiteral("https://videos%1.example.org/watch?v=%2").arg(i % 50).arg(i));
        record.dateCompleted = QDateTime::fromSecsSinceEpoch(1700000000 + i);
        record.width = 1920;
        record.height = 1080;
        record.previewImage = preview;
        batch.append(record);
        if (batch.size() == 5000) {
            ZRCompletedDownloadsController::shared().addRecords(batch);
            batch.clear();
        }
    }
    // Adds what is left of an unfinished batch. With 100,000 records in batches of 5,000 that is
    // nothing, but another count would need it.
    ZRCompletedDownloadsController::shared().addRecords(batch);
}

// Handlers may post further events, hence several passes. It does not wait for timers that are not
// yet due.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

const char* status(bool failed, bool met) { return failed ? "FAILED" : met ? "MET" : "MISSED"; }
} // namespace

int main(int argc, char** argv)
{
    // Qt reads this when the application object is made, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment environment;
    QApplication application(argc, argv);
    fillHistory();

    const qint64 rssBefore = BenchReport::statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    ZRHistoryWindowController& history = ZRHistoryWindowController::shared();
    history.showWindow();
    history.window()->resize(1000, 700);
    QTest::qWaitForWindowExposed(history.window());
    settle();
    const qint64 openMs = timer.elapsed();
    ZRCompletedDownloadsCollectionView* view = history.collectionView();
    // A valid rectangle for the first row shows that the view has laid it out, not merely that the
    // model holds the rows.
    const bool listed = history.model()->rowCount() == recordCount && view->visualRect(history.model()->index(0, 0)).isValid();
    BenchReport::line(QStringLiteral("HistoryOpen records=%1 ms=%2 target_ms=500 status=%3")
                          .arg(recordCount).arg(openMs).arg(status(!listed, openMs < 500)));

    double slowestFilterMs = 0;
    // Each text has a known row count, so a fast but wrong filter reports FAILED. The last case
    // brings all rows back, which the scroll below relies on.
    const struct {
        QString text;
        int expected;
    } filters[] = { { QStringLiteral("NUMBER 12345"), 1 }, { QStringLiteral("videos7.example"), recordCount / 50 },
        { QStringLiteral("nothing at all"), 0 }, { QString(), recordCount } };
    bool filtered = true;
    for (const auto& filter : filters) {
        timer.restart();
        history.searchField()->setText(filter.text);
        settle();
        const double ms = timer.nsecsElapsed() / 1e6;
        slowestFilterMs = std::max(slowestFilterMs, ms);
        BenchReport::line(QStringLiteral("HistoryFilterCase text=\"%1\" rows=%2 ms=%3").arg(filter.text).arg(history.model()->rowCount()).arg(ms, 0, 'f', 1));
        filtered = filtered && history.model()->rowCount() == filter.expected;
    }
    BenchReport::line(QStringLiteral("HistoryFilter records=%1 slowest_ms=%2 target_ms=100 status=%3")
                          .arg(recordCount).arg(slowestFilterMs, 0, 'f', 1).arg(status(!filtered, slowestFilterMs < 100)));

    QScrollBar* bar = view->verticalScrollBar();
    const int steps = 200;
    double slowestStepMs = 0;
    for (int step = 0; step <= steps; ++step) {
        timer.restart();
        // Multiplied in 64 bits, because the bar's maximum times 200 may not fit an int. Step 50
        // lands at a quarter, step 200 exactly at the end.
        bar->setValue(int(qint64(bar->maximum()) * step / steps));
        // repaint draws at once, inside the timed span; update would leave it to the event loop.
        view->viewport()->repaint();
        slowestStepMs = std::max(slowestStepMs, timer.nsecsElapsed() / 1e6);
    }
    settle();
    const qint64 rssAfter = BenchReport::statusKiB("VmRSS");
    const double viewMiB = (rssAfter - rssBefore) / 1024.0;
    BenchReport::line(QStringLiteral("HistoryScroll records=%1 steps=%2 slowest_step_ms=%3 view_memory_mib=%4 target_mib=100 status=%5")
                          .arg(recordCount).arg(steps).arg(slowestStepMs, 0, 'f', 1).arg(viewMiB, 0, 'f', 1)
                          .arg(status(false, viewMiB < 100)));
    return listed && filtered ? 0 : 1;
}
