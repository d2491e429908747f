/*
 * Handles the end of a download and, once the queue is done, can put the computer to sleep or
 * quit. downloaderDidFinish() takes failures and cancellations as well as successes and lets the
 * error decide which steps apply. While other downloads run or wait it stops at the dock progress;
 * otherwise it schedules performDoneCheck(), which looks at the whole queue again after a delay.
 * Two generation counters tie the scheduled checks together so that a finished queue is acted on
 * once.
 */
#include "ZRMainWindowQueueManager.h"

#include "ZRApplicationPreferences.h"
#include "ZRMainWindowQueueServices.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "TrovikCore/history/SuppressedAction.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRTextPopover.h"

#include <QFileInfo>
#include <algorithm>

namespace {
using State = ZRDownloader::State;
using Kind = PTMediaAppsAppleScriptSupport::VideoKind;

// A cancelled download carries an error too; without this test a cancel would bring up the support
// hint.
bool isCancellation(const ZRDownloader* downloader)
{
    return downloader->error() && downloader->error()->type == ZRError::ErrorType::Cancelled;
}

// The download's own choice comes first; the global setting counts just when the download defers
// to it. performDoneCheck() uses the answer to decide whether quitting has to wait.
bool handsOffToConversionApplication(const ZRDownloader* downloader)
{
    using Option = ZRDownloader::PostProcessingOption;
    return downloader->postprocessingOption() == Option::Vantile
        || (downloader->postprocessingOption() == Option::AsSetInSettings
            && ZREnginePreferences::postprocessingPreference.get() == ZRPostprocessingPreference::Vantile);
}
} // namespace

void ZRMainWindowQueueManager::downloaderDidFinish(ZRDownloader* downloader)
{
    sortAfterStateChange();
    updateStatisticsLabel();
    stopPowerAssertions(downloader);
    if (downloader->error() && !isCancellation(downloader))
        _showSupportButtonHelpPopover(downloader);
    services().scheduleNotification(downloader);
    // Lower-cased, so Talk.Part1.MP4 gives mp4 and passes the test below.
    const QString extension = QFileInfo(downloader->fileURL().toLocalFile()).suffix().toLower();
    // Only a complete file goes to the media library: a failed download leaves a partial one or none.
    if (ZREnginePreferences::addsFileToiTunesWhenDone.get() && !downloader->error()
        && (extension == QLatin1String("mp4") || extension == QLatin1String("m4a"))
        && QFileInfo::exists(downloader->fileURL().toLocalFile()))
        _addFileToiTunes(downloader);
    if (!downloader->error()) {
        const qint64 successes = ZREnginePreferences::numberOfSuccessfulDownloads.get() + 1;
        ZREnginePreferences::numberOfSuccessfulDownloads.set(successes);
        // Equality makes the question come once: a stored 9 becomes 10 and asks, the next success
        // gives 11 and does not. In automated mode the tenth success is spent without a prompt.
        if (successes == 10) {
            if (ZREnginePreferences::runInAutomatedMode.get()) {
                ZRLog(QStringLiteral("Automated mode: not asking for a rating after the 10th successful download"));
                services().logSuppressedAction(int(SuppressedAction::ActionType::RatingPrompt), QUrl());
            } else
                services().after(0, this, [this] { services().askForRatings(); });
        }
        services().addCompletedDownload(ZRMainWindowQueueServices::completedDownloadRecord(*downloader));
    }
    updateTouchBarControls();
    const QList<ZRDownloader*> queue = m_engine.downloaders();
    // A download in some other unfinished state does not count here, so the done check is still
    // scheduled; queueEndedWell() then turns it down.
    const bool anyStillToDo = std::any_of(queue.cbegin(), queue.cend(), [](const ZRDownloader* other) {
        return other->state() == State::Downloading || other->state() == State::WaitingToStart;
    });
    if (anyStillToDo) {
        services().setDockProgress(m_engine.progressValue());
        return;
    }
    // Outside 0 to 1: no bar.
    services().setDockProgress(-1.0);
    scheduleDoneCheck(downloader);
}

void ZRMainWindowQueueManager::_showSupportButtonHelpPopover(ZRDownloader* downloader)
{
    if (didShowSupportButtonHelpPopover.get())
        return;
    // Set before the modal alert, so a second failure that arrives while it is open returns at
    // once. The automated-mode notice uses up the one showing as well.
    didShowSupportButtonHelpPopover.set(true);
    ZRAlert alert;
    alert.messageText = Localized("Oops, seems like we've hit a bump :( Trovik failed to download %1. But do not give up, it's "
                                  "super easy to report this and have us fix this in the next update. Just click on the "
                                  "support button and follow on-screen instructions.")
                            .arg(downloader->metadata().title.value_or(downloader->url().toDisplayString()));
    alert.informativeText = Localized("This message will only be displayed once.");
    // Nobody would dismiss the alert, and the rest of this download's end waits for it.
    if (ZREnginePreferences::runInAutomatedMode.get()) {
        ZRLog(QStringLiteral("Automated mode: the support hint is shown as a floating notice instead of an alert"));
        showAutomatedModeNotice(alert.messageText);
        services().logSuppressedAction(int(SuppressedAction::ActionType::SupportHint), downloader->url());
        return;
    }
    alert.addOKButton();
    ZRAlertPresenter::shared().runModal(alert);
    if (m_supportButton)
        (new ZRTextPopover(Localized("This is the support button."), m_supportButton))->show();
}

void ZRMainWindowQueueManager::_addFileToiTunes(ZRDownloader* downloader)
{
    Kind kind = Kind(ZREnginePreferences::iTunesMediaKind.get());
    const ZRDownloader::Metadata metadata = downloader->metadata();
    const QString showName = metadata.showName.value_or(QString());
    // A show name outranks the preference. Without one, a Podcast preference stands even for
    // audio, while another preference gives way to Music if the download is audio only by its
    // option, by the setting it defers to or by its selected quality.
    if (!showName.isEmpty())
        kind = Kind::TVShow;
    if (showName.isEmpty() && kind != Kind::Podcast) {
        using Option = ZRDownloader::PostProcessingOption;
        if (downloader->postprocessingOption() == Option::AudioOnly
            || (downloader->postprocessingOption() == Option::AsSetInSettings
                && ZREnginePreferences::postprocessingPreference.get() == ZRPostprocessingPreference::AudioOnly))
            kind = Kind::Music;
        if (const std::optional<ZRVideoQuality> quality = downloader->selectedQuality(); quality && quality->isAudioOnly())
            kind = Kind::Music;
    }
    services().addFileToMediaApplication(downloader->fileURL().toLocalFile(), kind,
        metadata.title.value_or(QStringLiteral("Untitled")), ZREnginePreferences::iTunesGenre.get().value_or(QString()), showName);
}

void ZRMainWindowQueueManager::scheduleDoneCheck(ZRDownloader* downloader)
{
    const int generation = ++m_doneCheckGeneration;
    // The pointer turns null if the download is deleted during the delay; the copied generation
    // tells the check which finish it belongs to.
    services().after(doneCheckDelay, this, [this, downloader = QPointer<ZRDownloader>(downloader), generation] {
        performDoneCheck(downloader, generation);
    });
}

// An error of whatever type, cancellation included, makes this false. An empty queue counts as
// ended well, since all_of over nothing is true.
bool ZRMainWindowQueueManager::queueEndedWell() const
{
    const QList<ZRDownloader*> queue = m_engine.downloaders();
    return std::all_of(queue.cbegin(), queue.cend(),
        [](const ZRDownloader* downloader) { return downloader->state() == State::Finished && !downloader->error(); });
}

void ZRMainWindowQueueManager::performDoneCheck(ZRDownloader* downloader, int generation)
{
    // Say two finishes schedule checks 4 and 5. If check 4 acts, it marks the newest generation,
    // 5, as performed, and check 5 then returns here. With neither sleep nor quit set, nothing is
    // marked.
    if (generation <= m_performedDoneCheckGeneration || !queueEndedWell() || m_engine.isProcessingLinks())
        return;
    const bool sleep = ZRApplicationPreferences::putComputerToSleepWhenDone();
    const bool quit = ZREnginePreferences::quitWhenDone.get();
    if (sleep || quit)
        m_performedDoneCheckGeneration = m_doneCheckGeneration;
    if (sleep)
        services().putComputerToSleep();
    // Link processing is asked about again, since new links may have come in during the sleep
    // call.
    if (!quit || m_engine.isProcessingLinks())
        return;
    // The conversion application is given time to take the file; the download itself may be gone.
    if (downloader && handsOffToConversionApplication(downloader))
        services().after(delayedQuitDelay, this, [this] { services().quit(); });
    else
        services().quit();
}
