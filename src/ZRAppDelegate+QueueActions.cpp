/*
 * Carries the queue commands that the tray menu and the window services call: start, pause, clear
 * and delayed start. They act on the shared ZRDownloadsController and keep no list of their own.
 * Both clear commands differ only in the test they hand to removeDownloaders. A delayed start is
 * tracked in m_isDelayedStartPending until one of its two callbacks runs.
 */
#include "ZRAppDelegate.h"

#include "PlomtideUI/PTDelayedStartController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ui/main_window/ZRTrovikDockProgress.h"

namespace {
void removeDownloaders(bool (*shouldRemove)(const ZRDownloader&))
{
    ZRDownloadsController& queue = ZRDownloadsController::shared();
    // Matches are gathered first, so the queue is not changed while its own list is being walked.
    QList<ZRDownloader*> removed;
    for (ZRDownloader* downloader : queue.downloaders())
        if (shouldRemove(*downloader))
            removed.append(downloader);
    queue.removeDownloaders(removed);
    // Read after the removal, so the dock shows the progress of the downloads that are left.
    ZRTrovikDockProgress::trovikDockIconProgress().setProgressValue(queue.progressValue());
}
} // namespace

void ZRAppDelegate::start() { ZRDownloadsController::shared().startDownloads(); }

void ZRAppDelegate::pauseAllDownloaders()
{
    if (ZRDownloadsController::shared().numberOfRunningDownloaders() != 0)
        ZRDownloadsController::shared().pauseAllDownloaders();
}

void ZRAppDelegate::clearFinishedDownloads()
{
    // A finished download that carries an error stays in the queue.
    removeDownloaders([](const ZRDownloader& downloader) {
        return downloader.state() == ZRDownloader::State::Finished && !downloader.error();
    });
}

void ZRAppDelegate::clearInactiveDownloads()
{
    ZRAlert alert;
    alert.messageText = Localized("Are you sure you want to remove inactive downloads from the queue?");
    alert.informativeText = Localized("This will remove any downloads that have not started yet, or have finished or failed.");
    alert.addCancelButton();
    // Remove comes after Cancel, which makes it the second button; the response test below depends
    // on that order.
    alert.buttons.append(Localized("Remove"));
    if (ZRAlertPresenter::shared().runModal(alert).response != ZRAlertSecondButtonReturn)
        return;
    removeDownloaders([](const ZRDownloader& downloader) { return !downloader.isRunning(); });
}

void ZRAppDelegate::delayedStart()
{
    const QPointer<ZRAppDelegate> self(this);
    const auto scheduled = PTDelayedStartController::shared().scheduleDelayedStart(
        [self] {
            if (self)
                self->m_isDelayedStartPending = false;
            // The queue starts even if the delegate is gone; only the flag needs it.
            ZRDownloadsController::shared().startDownloads();
        },
        [self] {
            if (self)
                self->m_isDelayedStartPending = false;
        },
        PTDelayedStartController::defaultTaskIdentifier);
    if (scheduled)
        m_isDelayedStartPending = true;
}
