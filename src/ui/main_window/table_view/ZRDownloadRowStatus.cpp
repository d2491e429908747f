/*
 * Turns a downloader's state, error, progress and selected quality into the texts, bar value and
 * button of its row. Nothing is stored here: each call reads the downloader afresh, and the
 * waiting texts also depend on the automatic start preference and the delayed start controller.
 * statusText() answers a few states itself and leaves the others to progress(), which also
 * supplies the bar value.
 */
#include "ZRDownloadRowStatus.h"

#include "PlomtideUI/PTDelayedStartController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"

#include <algorithm>
#include <cmath>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;

QString errorText(const ZRError& error) { return Localized("Error: %1").arg(error.message); }

double clampedFraction(double fraction)
{
    // The finite check comes first because std::clamp would let NaN through, and converting NaN to
    // int is undefined. Infinity becomes 0 as well, while 1.7 becomes 1.
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}
} // namespace

bool ZRDownloadRowStatus::isPreparing(const ZRDownloader& downloader)
{
    return downloader.state() == State::Preparing || downloader.state() == State::QueuedForPreparation;
}

bool ZRDownloadRowStatus::showsProgressBar(const ZRDownloader& downloader)
{
    // Compares enum values, so reordering State or inserting a value changes which rows have a
    // bar.
    return quint8(downloader.state()) >= quint8(State::Paused);
}

bool ZRDownloadRowStatus::isLiveStream(const ZRDownloader& downloader)
{
    const std::optional<ZRVideoQuality> quality = downloader.selectedQuality();
    // A download with no selected quality counts as not live.
    return quality && quality->isLive;
}

bool ZRDownloadRowStatus::isRecordingLiveStream(const ZRDownloader& downloader)
{
    return downloader.state() == State::Downloading && isLiveStream(downloader);
}

bool ZRDownloadRowStatus::hasErrorType(const ZRDownloader& downloader, ErrorType type)
{
    return downloader.error() && downloader.error()->type == type;
}

bool ZRDownloadRowStatus::hasDelayedStart(const ZRDownloader& downloader)
{
    return PTDelayedStartController::shared().scheduledTask(downloader.uuid()).has_value();
}

ZRDownloadRowStatus::Progress ZRDownloadRowStatus::progress(const ZRDownloader& downloader)
{
    const ZRDownloader::Progress engine = downloader.progress();
    const std::optional<ZRError>& error = downloader.error();
    switch (downloader.state()) {
    case State::Finished:
        // An error still fills the bar; only the text tells the two endings apart.
        return { error ? errorText(*error) : Localized("Finished."), 1.0 };
    case State::Paused:
        return { Localized("Paused."), engine.fraction };
    case State::WaitingToStart:
        if (error)
            return { errorText(*error), 1.0 };
        // Manual priority gets the click hint even when automatic starts are on.
        if (ZREnginePreferences::automaticallyStartsDownloads.get() && downloader.priority() != ZRDownloader::Priority::Manual)
            return { Localized("Waiting to start..."), engine.fraction };
        return { Localized("Click on the start button to start the download..."), engine.fraction };
    case State::Preparing:
    case State::QueuedForPreparation:
    case State::Downloading:
    case State::Postprocessing:
        break;
    }
    // Tested before the size, so a live stream shows a fixed half bar whatever fraction the engine
    // reports.
    if (isLiveStream(downloader))
        return { Localized("Recording live stream..."), 0.5 };
    if (downloader.sizeInformation().total != -1) {
        const double fraction = clampedFraction(engine.fraction);
        // The conversion cuts off decimals: 0.999 gives 99, so 100% appears only once the fraction
        // reaches 1.
        const int percentage = int(fraction * 100);
        return { QString::number(percentage) + QStringLiteral("% - ") + engine.text, fraction };
    }
    // With a total of -1 there is no percentage to show. A fraction of 0 is unusable here,
    // although the branch above shows it as 0%; unusable values become the fixed negative number
    // instead of being clamped.
    const bool usable = std::isfinite(engine.fraction) && engine.fraction > 0 && engine.fraction <= 1;
    return { engine.text, usable ? engine.fraction : -32893893.0 };
}

QString ZRDownloadRowStatus::statusText(const ZRDownloader& downloader)
{
    switch (downloader.state()) {
    case State::Preparing:
        return Localized("Preparing...");
    case State::QueuedForPreparation:
        return Localized("Queued for preparation...");
    case State::WaitingToStart:
        // A scheduled start is looked up first and so hides both an error text and the start hint
        // from progress().
        if (hasDelayedStart(downloader))
            return Localized("Scheduled to start");
        break;
    case State::Finished:
        // Without this case a cancelled download would read "Error: ..." like other failures.
        if (hasErrorType(downloader, ErrorType::Cancelled))
            return Localized("Cancelled.");
        break;
    default:
        break;
    }
    return progress(downloader).text;
}

std::optional<ZRDownloadRowStatus::StartButtonLook> ZRDownloadRowStatus::startButtonLook(const ZRDownloader& downloader)
{
    switch (downloader.state()) {
    case State::Preparing:
    case State::QueuedForPreparation:
        return std::nullopt;
    case State::WaitingToStart:
        return StartButtonLook { QStringLiteral("play"), Localized("Start") };
    case State::Paused:
        return StartButtonLook { QStringLiteral("play"), Localized("Resume") };
    case State::Downloading:
        if (isLiveStream(downloader))
            return StartButtonLook { QStringLiteral("stop"), Localized("Stop Recording") };
        return StartButtonLook { QStringLiteral("pause"), Localized("Pause") };
    case State::Postprocessing:
        return StartButtonLook { QStringLiteral("pause"), Localized("Pause") };
    case State::Finished:
        break;
    }
    // Only Finished gets this far, so a missing error means success.
    const std::optional<ZRError>& error = downloader.error();
    if (!error)
        return StartButtonLook { QStringLiteral("magnifyingglass"), Localized("Show in Folder") };
    // These three error types can be retried from the button; the remaining ones lead to a report.
    if (error->type == ErrorType::ConnectionFailure || error->type == ErrorType::Cancelled || error->type == ErrorType::Interrupted)
        return StartButtonLook { QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), Localized("Retry") };
    return StartButtonLook { QStringLiteral("exclamationmark.triangle"), Localized("Report Issue") };
}
