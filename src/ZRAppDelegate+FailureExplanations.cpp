/*
 * Tells the user why a download failed and acts on the answer. Errors with a known explanation get
 * an alert whose buttons map to an effect, such as a restart or opening the settings; all others
 * go to the support dialog. The download may vanish while the alert is open, so the answer reaches
 * it through a guarded pointer.
 */
#include "ZRAppDelegate.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ZRFailureExplanation.h"
#include "ZRMakerWebPages.h"
#include "ZRNetworkToolWarnings.h"
#include "ui/preferences/ZRNetworkPreferencesViewController.h"
#include "ui/support/PTSupportDialogWindowController+Trovik.h"

#include <QTimer>

namespace {
using Effect = ZRFailureExplanation::Effect;

// Later on the GUI thread, and only while the download is still there.
void restartLater(const QPointer<ZRDownloader>& downloader)
{
    if (downloader)
        QTimer::singleShot(0, downloader.data(), [downloader] { downloader->restart(); });
}
} // namespace

void ZRAppDelegate::reportDownloaderFailure(ZRDownloader* downloader)
{
    // A download without an error has nothing to explain, and the dereference below relies on this
    // check.
    if (!downloader || !downloader->error())
        return;
    // The second argument says whether a proxy is set, so the explanation can depend on it.
    const std::optional<ZRFailureExplanation> explanation
        = ZRFailureExplanation::forError(*downloader->error(), ZREnginePreferences::proxy().has_value());
    if (!explanation) {
        reportDownloader(PTSupportDialogWindowController::shared(), *downloader);
        return;
    }
    const QPointer<ZRDownloader> target(downloader);
    // The explanation is copied into the callback because the local one ends with this function,
    // possibly before the user answers.
    ZRAlertPresenter::shared().present(explanation->alert, visibleMainWindow(),
        [this, target, explanation = *explanation](const ZRAlertResult& result) {
            switch (explanation.effect(result.response)) {
            case Effect::EnableLoggingAndRestart:
                // Logging is switched on before the restart is queued, so the new attempt runs
                // with it.
                ZRDebugLog::setLoggingEnabled(true);
                restartLater(target);
                break;
            case Effect::Restart:
                restartLater(target);
                break;
            case Effect::ShowPreferences:
                // The explanation is about the proxy, so the window opens on its pane.
                showPreferences();
                // Panes are found by class name. showPreferences() has to run first, as it creates
                // the shared controller used here.
                ZRPreferencePanesWindowController::shared()->selectPane(
                    QString::fromLatin1(ZRNetworkPreferencesViewController::staticMetaObject.className()));
                break;
            case Effect::OpenDRMArticle:
                ZRMakerWebPages::open(ZRMakerWebPages::drmArticle);
                break;
            case Effect::None:
                break;
            }
        });
}

void ZRAppDelegate::_detectAdLock() { ZRNetworkToolWarnings::detectAdLock(); }

void ZRAppDelegate::_detectLittleSnitchOrHandsOff() { ZRNetworkToolWarnings::detectNetworkMonitor(); }
