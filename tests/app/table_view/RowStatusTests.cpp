/*
 * Checks the texts, bar values and start-button looks that ZRDownloadRowStatus derives from a
 * download. Each table row puts a new RowTestDownloader into one state and compares what the
 * status functions return for it, so no row widget is involved. The automatic-start preference and
 * the delayed-start controller are shared by the whole process, so the fixture resets the first
 * before each test and the schedule test cancels its own task in the second.
 */
#include "table_view/RowTestSupport.h"

#include "PlomtideUI/PTDelayedStartController.h"
#include "ui/main_window/table_view/ZRDownloadRowStatus.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;

// One row of the state table. `arrange` receives a new download that already has manual priority,
// and `barValue` is compared only when the download is not preparing.
struct StatusCase {
    const char* name;
    std::function<void(RowTestDownloader&)> arrange;
    QString status;
    double barValue;
};

class RowStatus : public ::testing::Test {
protected:
    // Waiting texts depend on this preference, so each test starts with automatic starting off,
    // whatever ran before it.
    void SetUp() override { ZREnginePreferences::automaticallyStartsDownloads.set(false); }
};
} // namespace

TEST_F(RowStatus, StatusLineAndBarValueForEveryState)
{
    // The size total decides how a fraction is read. With a known total it is clamped to 0 to 1
    // for both text and bar: 0.457 gives "45%", not 46, with a bar at 0.457, and 1.7 gives "100%"
    // with a full bar. With the default total of -1 no percentage is shown, and 0 or 3.0 gives the
    // minimum bar instead of an empty or full one. A live recording ignores its numbers: 0.9 still
    // yields 0.5.
    const QList<StatusCase> cases {
        { "preparing", [](RowTestDownloader& d) { d.putInState(State::Preparing); }, "Preparing...", 0 },
        { "queued for preparation", [](RowTestDownloader& d) { d.putInState(State::QueuedForPreparation); },
            "Queued for preparation...", 0 },
        { "waiting, manual start", [](RowTestDownloader&) {}, "Click on the start button to start the download...", 0 },
        { "waiting with an error", [](RowTestDownloader& d) { d.endWith(ErrorType::HTTPError, "Forbidden"); d.putInState(State::WaitingToStart); },
            "Error: Forbidden", 1.0 },
        { "paused keeps the engine fraction",
            [](RowTestDownloader& d) { d.putInState(State::Paused); d.report(0.3, "3 MB of 10 MB", 3, 10); }, "Paused.", 0.3 },
        { "known total truncates the percentage",
            [](RowTestDownloader& d) { d.putInState(State::Downloading); d.report(0.457, "4.6 MB of 10 MB", 46, 100); },
            "45% - 4.6 MB of 10 MB", 0.457 },
        { "a fraction above 1 shows a full bar",
            [](RowTestDownloader& d) { d.putInState(State::Postprocessing); d.report(1.7, "17 MB", 17, 10); },
            "100% - 17 MB", 1.0 },
        { "a negative fraction with a known total counts as 0",
            [](RowTestDownloader& d) { d.putInState(State::Downloading); d.report(-0.2, "starting", 0, 10); }, "0% - starting", 0 },
        { "a fraction that is not a number counts as 0",
            [](RowTestDownloader& d) { d.putInState(State::Downloading); d.report(std::nan(""), "odd", 0, 10); }, "0% - odd", 0 },
        { "unknown total: engine text and the usable fraction",
            [](RowTestDownloader& d) { d.putInState(State::Downloading); d.report(0.25, "2.5 MB"); }, "2.5 MB", 0.25 },
        { "unknown total, fraction above 1: minimum bar",
            [](RowTestDownloader& d) { d.putInState(State::Downloading); d.report(3.0, "30 MB"); }, "30 MB", -32893893.0 },
        { "unknown total, no fraction: minimum bar",
            [](RowTestDownloader& d) { d.putInState(State::Downloading); d.report(0, "0 bytes"); }, "0 bytes", -32893893.0 },
        { "recording a live stream",
            [](RowTestDownloader& d) { d.setSelectedQuality(rowTestLiveQuality()); d.putInState(State::Downloading); d.report(0.9, "12 MB", 12, 100); },
            "Recording live stream...", 0.5 },
        { "finished", [](RowTestDownloader& d) { d.end(); }, "Finished.", 1.0 },
        { "failed", [](RowTestDownloader& d) { d.endWith(ErrorType::NotFound, "The file is gone."); },
            "Error: The file is gone.", 1.0 },
        { "cancelled", [](RowTestDownloader& d) { d.endWith(ErrorType::Cancelled, "The download was cancelled."); },
            "Cancelled.", 1.0 },
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        RowTestDownloader downloader;
        // Manual priority keeps the waiting row on the click-to-start text; the rows that set
        // another state are not affected by it.
        downloader.setPriority(ZRDownloader::Priority::Manual);
        c.arrange(downloader);
        EXPECT_EQ(ZRDownloadRowStatus::statusText(downloader), c.status);
        // The two preparing rows check only the text, so the 0 in their last column is not
        // compared with anything.
        if (!ZRDownloadRowStatus::isPreparing(downloader)) {
            EXPECT_DOUBLE_EQ(ZRDownloadRowStatus::progress(downloader).barValue, c.barValue);
        }
    }
}

TEST_F(RowStatus, CancelledShowsTheEngineMessageInTheProgressText)
{
    // The status line says "Cancelled."; the VoiceOver label uses the progress text.
    RowTestDownloader downloader;
    downloader.endWith(ErrorType::Cancelled, "The download was cancelled.");
    // The progress text treats a cancellation like any other error, prefix included; only the
    // status line replaces it with a fixed word.
    EXPECT_EQ(ZRDownloadRowStatus::progress(downloader).text, QStringLiteral("Error: The download was cancelled."));
}

// A schedule wins over everything else, even manual priority with automatic starting off. Without
// one, "Waiting to start..." needs both automatic starting and a priority other than manual; if
// either is lacking, the user is told to click.
TEST_F(RowStatus, WaitingTextFollowsAutomaticStartPriorityAndSchedule)
{
    struct Case {
        bool automaticStart;
        ZRDownloader::Priority priority;
        bool scheduled;
        QString status;
    };
    const QString clickToStart = QStringLiteral("Click on the start button to start the download...");
    const QList<Case> cases {
        { false, ZRDownloader::Priority::Normal, false, clickToStart },
        { true, ZRDownloader::Priority::Manual, false, clickToStart },
        { true, ZRDownloader::Priority::Low, false, QStringLiteral("Waiting to start...") },
        { true, ZRDownloader::Priority::High, true, QStringLiteral("Scheduled to start") },
        { false, ZRDownloader::Priority::Manual, true, QStringLiteral("Scheduled to start") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        // This overrides the value from SetUp for the current row, and has to precede the status
        // query below.
        ZREnginePreferences::automaticallyStartsDownloads.set(c.automaticStart);
        RowTestDownloader downloader;
        downloader.setPriority(c.priority);
        // An hour ahead is far enough that the task cannot come due while the test runs, so the
        // empty callbacks are not reached. The uuid ties the schedule to this download.
        if (c.scheduled)
            PTDelayedStartController::shared().schedule(QDateTime::currentDateTime().addSecs(3600), [] {}, [] {}, downloader.uuid());
        EXPECT_EQ(ZRDownloadRowStatus::statusText(downloader), c.status);
        // The controller outlives the download, so the task is cancelled before the next row. Rows
        // that scheduled nothing make the same call.
        PTDelayedStartController::shared().cancelTask(downloader.uuid());
    }
}

// The look depends on the state first, and on the error type once the download has ended with an
// error. Preparing downloads have no look at all.
TEST_F(RowStatus, StartButtonSymbolAndTitleByStateAndErrorType)
{
    struct Case {
        const char* name;
        std::function<void(RowTestDownloader&)> arrange;
        // An empty optional means that there is no start button to show; it equals only another
        // empty optional.
        std::optional<ZRDownloadRowStatus::StartButtonLook> look;
    };
    using Look = ZRDownloadRowStatus::StartButtonLook;
    // Only a connection failure, a cancellation and an interruption lead to this look. The other
    // error types in the table lead to the report look, RetryableFailure among them despite its
    // name.
    const Look retry { "exclamationmark.arrow.triangle.2.circlepath", "Retry" };
    const Look report { "exclamationmark.triangle", "Report Issue" };
    // A live quality changes the button only while downloading: the same stream gives "Stop
    // Recording" in Downloading but the ordinary "Pause" in Postprocessing. A paused download
    // shares the play symbol with a waiting one and differs only in its title.
    const QList<Case> cases {
        { "preparing", [](RowTestDownloader& d) { d.putInState(State::Preparing); }, std::nullopt },
        { "queued for preparation", [](RowTestDownloader& d) { d.putInState(State::QueuedForPreparation); }, std::nullopt },
        { "waiting", [](RowTestDownloader&) {}, Look { "play", "Start" } },
        { "paused", [](RowTestDownloader& d) { d.putInState(State::Paused); }, Look { "play", "Resume" } },
        { "downloading", [](RowTestDownloader& d) { d.putInState(State::Downloading); }, Look { "pause", "Pause" } },
        { "postprocessing", [](RowTestDownloader& d) { d.putInState(State::Postprocessing); }, Look { "pause", "Pause" } },
        { "recording live", [](RowTestDownloader& d) { d.setSelectedQuality(rowTestLiveQuality()); d.putInState(State::Downloading); },
            Look { "stop", "Stop Recording" } },
        { "postprocessing a live stream", [](RowTestDownloader& d) { d.setSelectedQuality(rowTestLiveQuality()); d.putInState(State::Postprocessing); },
            Look { "pause", "Pause" } },
        { "finished", [](RowTestDownloader& d) { d.end(); }, Look { "magnifyingglass", "Show in Folder" } },
        { "connection failure", [](RowTestDownloader& d) { d.endWith(ErrorType::ConnectionFailure); }, retry },
        { "cancelled", [](RowTestDownloader& d) { d.endWith(ErrorType::Cancelled); }, retry },
        { "interrupted", [](RowTestDownloader& d) { d.endWith(ErrorType::Interrupted); }, retry },
        { "retryable failure is reported, not retried", [](RowTestDownloader& d) { d.endWith(ErrorType::RetryableFailure); }, report },
        { "destination unavailable", [](RowTestDownloader& d) { d.endWith(ErrorType::DestinationUnavailable); }, report },
        { "needs guided extraction", [](RowTestDownloader& d) { d.endWith(ErrorType::NeedsUserGuidedExtraction); }, report },
        { "protected content", [](RowTestDownloader& d) { d.endWith(ErrorType::ProtectedContent); }, report },
        { "unknown", [](RowTestDownloader& d) { d.endWith(ErrorType::Unknown); }, report },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new download for each row keeps an error or a live quality from reaching the next one.
        RowTestDownloader downloader;
        c.arrange(downloader);
        EXPECT_EQ(ZRDownloadRowStatus::startButtonLook(downloader), c.look);
    }
}
