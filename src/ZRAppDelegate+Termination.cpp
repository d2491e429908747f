#include "ZRAppDelegate.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRDelegateServices.h"
#include "ZRTemporaryFolder.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QTimer>
#include <cstring>

namespace {
// Application-modal; only "Quit" goes on, so Escape and closing the alert keep the application running.
bool confirmQuit(const QString& message, const QString& informativeText)
{
    ZRAlert alert;
    alert.messageText = message;
    alert.informativeText = informativeText;
    alert.buttons = { Localized("Cancel"), Localized("Quit") };
    return ZRAlertPresenter::shared().runModal(alert).response == ZRAlertSecondButtonReturn;
}
} // namespace

PTAppDelegate::TerminateReply ZRAppDelegate::applicationShouldTerminate()
{
    // The guards spin the event loop; a quit request that arrives meanwhile is refused.
    if (m_isAnsweringQuitRequest)
        return TerminateReply::Cancel;
    const QScopedValueRollback<bool> answering(m_isAnsweringQuitRequest, true);
    if (!confirmQuitWithRunningDownloads() || !waitForGuidedExtraction() || !confirmQuitDuringUpdate())
        return TerminateReply::Cancel;
    ZRDelegateServices::shared().saveUnfinishedDownloads();
    return PTAppDelegate::applicationShouldTerminate();
}

bool ZRAppDelegate::confirmQuitWithRunningDownloads()
{
    if (!ZRDelegateServices::shared().hasPausedOrRunningDownloads())
        return true;
    // Unfinished downloads are saved on the way out and resume at the next launch.
    return confirmQuit(Localized("There are still some downloads in progress. Do you really want to quit?"),
        Localized("The downloads will continue where they stopped when Trovik starts again."));
}

bool ZRAppDelegate::waitForGuidedExtraction()
{
    QPointer<ZRGuidedExtractionWindowController> controller = ZRGuidedExtractionWindowController::shared();
    if (!controller)
        return true;
    // The hand-off of found links finishes on this thread, so let the event loop run while it does.
    QElapsedTimer waited;
    waited.start();
    while (controller && controller->_isAddingLinksToQueue && waited.elapsed() < m_guidedExtractionWaitLimit) {
        QEventLoop slice;
        QTimer::singleShot(100, &slice, &QEventLoop::quit);
        slice.exec();
    }
    if (!controller)
        return true;
    if (controller->_isAddingLinksToQueue)
        ZRLog(QStringLiteral("User-guided extraction is still adding links; quitting without waiting longer"));
    return controller->windowShouldClose(controller->window());
}

bool ZRAppDelegate::confirmQuitDuringUpdate()
{
    if (!ZRDelegateServices::shared().isUpdateInProgress())
        return true;
    return confirmQuit(Localized("There is an update in progress. Do you really want to quit?"),
        Localized("Trovik is either currently checking for available updates, or downloading an update. "
                  "If you quit, the downloaded update will be discarded."));
}

void ZRAppDelegate::applicationWillTerminate() { ZRTemporaryFolder::remove(); }

void ZRAppDelegate::terminate()
{
    if (applicationShouldTerminate() != TerminateReply::Now)
        return;
    applicationWillTerminate();
    // quit() would ask the windows to close first, and the main window answers a close with
    // another quit request; the guards have agreed already.
    QCoreApplication::exit(0);
}

void ZRAppDelegate::terminateOnSignal(int signalNumber)
{
    ZRLog(QStringLiteral("Received %1; saving the queue and quitting").arg(QStringLiteral("SIG") + QString::fromLatin1(::sigabbrev_np(signalNumber))));
    ZRDelegateServices::shared().saveUnfinishedDownloads();
    applicationWillTerminate();
    QCoreApplication::exit(0);
    // A signal handled in a modal window's loop during launch ends only that loop; this ends
    // the main one as soon as it runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}
