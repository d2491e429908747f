/*
 * Settles at launch whether the saved download queue is restored or emptied. At most one alert is
 * chosen and shown modally, and consent is stored in ZRDownloadsController::resetQueueOnLoad,
 * which must be set before the controller is told to restore or reset. Key state, timers, window
 * changes and the restore itself go through the callbacks of an Environment; the overload that
 * takes a window accessor fills in the standard ones and forwards.
 */
#include "ZRLaunchQueueResetter.h"

#include "ZRMainWindow.h"

#include "PlomtideUI/PTPreferences.h"
#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRDispatch.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZREvent.h"

#include <QCoreApplication>
#include <optional>

namespace {
// Alt is tested before the crash count, so a held key brings the alert even in automated mode and
// after no crash. An empty result means that nothing is asked.
std::optional<ZRAlert> resetAlert(const ZRLaunchQueueResetter::Environment& environment)
{
    ZRAlert alert;
    if (environment.isOptionKeyDown()) {
        alert.messageText = Localized("Do you want to reset the download queue?");
        alert.informativeText = Localized("You have been holding the Alt key during Trovik's launch, which is why you are "
                                          "getting this dialog. It is useful if your download queue includes a download that "
                                          "causes Trovik to crash, which makes it impossible to launch Trovik.");
        // The caller takes the second button as consent, so Cancel has to stay first here and in
        // the crash alert.
        alert.buttons = { Localized("Cancel"), Localized("Reset") };
        return alert;
    }
    // Both parts must hold. With the limit of 3, a count of 2 after a crash asks nothing, and
    // neither does a count of 5 if lastLaunchDidCrash is false.
    if (PTPreferences::lastLaunchDidCrash.get()
        && PTPreferences::numberOfConsecutiveCrashes.get() >= ZRLaunchQueueResetter::crashesBeforeOffer) {
        // Nobody is there to answer; keeping the queue loses nothing.
        if (ZREnginePreferences::runInAutomatedMode.get()) {
            ZRLog(QStringLiteral("Automated mode: %1 crashes in a row, keeping the download queue instead of offering to reset it")
                      .arg(PTPreferences::numberOfConsecutiveCrashes.get()));
            SuppressedActionsLog(SuppressedAction::ActionType::QueueReset, QUrl());
            return std::nullopt;
        }
        alert.messageText = Localized("Trovik detected that it's been crashing a lot on you lately. If this is caused by "
                                      "something that's saved in the queue, the queue can be reset now.");
        alert.informativeText = Localized("If you are experiencing crashes of Trovik, please report them to ")
            + ZRLaunchQueueResetter::supportEmailAddress.get() + QStringLiteral(".");
        alert.buttons = { Localized("Cancel"), Localized("Reset Queue") };
        return alert;
    }
    return std::nullopt;
}
} // namespace

ZRLaunchQueueResetter::Environment ZRLaunchQueueResetter::Environment::standard(MainWindowAccess mainWindow)
{
    Environment environment;
    environment.isOptionKeyDown = &ZREvent::isOptionKeyDown;
    environment.restorePreviousSessionOrResetQueue = [] { ZRDownloadsController::shared().restorePreviousSessionOrResetQueue(); };
    environment.after = [](double seconds, std::function<void()> work) {
        ZRDispatch::onMain(seconds, QCoreApplication::instance(), std::move(work));
    };
    // Nothing here can make another application active; lowering the window stands for it.
    environment.deactivateApplication = [mainWindow] {
        // The accessor is called when the callback runs, not when it is made, so a window loaded
        // later is still found; an empty accessor or a null window makes this a no-op.
        if (ZRMainWindow* window = mainWindow ? mainWindow() : nullptr)
            window->lower();
    };
    environment.bringMainWindowToFront = [mainWindow] {
        if (ZRMainWindow* window = mainWindow ? mainWindow() : nullptr)
            window->bringToFront();
    };
    return environment;
}

void ZRLaunchQueueResetter::checkForOptionKeyHeldDownOrPreviousCrash(MainWindowAccess mainWindow)
{
    checkForOptionKeyHeldDownOrPreviousCrash(Environment::standard(std::move(mainWindow)));
}

void ZRLaunchQueueResetter::checkForOptionKeyHeldDownOrPreviousCrash(const Environment& environment)
{
    if (const std::optional<ZRAlert> alert = resetAlert(environment))
        if (ZRAlertPresenter::shared().runModal(*alert).response == ZRAlertSecondButtonReturn)
            ZRDownloadsController::resetQueueOnLoad = true;
    // The alert came before any window: once the queue is empty the main window is brought forward.
    if (ZRDownloadsController::resetQueueOnLoad) {
        // Lowered after 3 seconds and brought forward 1 second later, about 4 seconds in all. The
        // lambda copies the environment because the caller's object may be gone by then.
        environment.after(deactivationDelay, [environment] {
            environment.deactivateApplication();
            environment.after(reactivationDelay, environment.bringMainWindowToFront);
        });
    }
    // Reached on every path: Cancel, Reset and no alert differ only in the flag.
    environment.restorePreviousSessionOrResetQueue();
}
