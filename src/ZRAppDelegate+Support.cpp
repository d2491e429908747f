#include "ZRAppDelegate.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRWindowOpeners.h"
#include "ui/history/ZRHistoryWindowController.h"
#include "ui/support/ZRURLReportingController.h"

void ZRAppDelegate::setupSupport()
{
    PTSupportDialogWindowController& dialog = PTSupportDialogWindowController::shared();
    dialog.setUpdateProvider(&HVUpdateProvider::shared());
    dialog.setSettingsWarningsProvider(this);
    dialog.setSupportControllers({ new ZRURLReportingController });
    // The menus and the touch bar open the history through this.
    ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::History, [] { ZRHistoryWindowController::shared().showWindow(); });
    m_installedHistoryOpener = true;
}

QList<PTSettingsWarning> ZRAppDelegate::potentiallyMisconfiguredSettings() const { return {}; }
