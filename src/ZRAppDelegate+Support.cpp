#include "ZRAppDelegate.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "Updating/HVUpdateProvider.h"

void ZRAppDelegate::setupSupport()
{
    PTSupportDialogWindowController& dialog = PTSupportDialogWindowController::shared();
    dialog.setUpdateProvider(&HVUpdateProvider::shared());
    dialog.setSettingsWarningsProvider(this);
}

QList<PTSettingsWarning> ZRAppDelegate::potentiallyMisconfiguredSettings() const { return {}; }
