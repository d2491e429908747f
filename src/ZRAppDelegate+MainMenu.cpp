/*
 * Rebuilds the menus and runs the commands for importing links, retrying downloads and opening the
 * integrations console.
 */
#include "ZRAppDelegate.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRMainMenu.h"
#include "ZRMenuBarItemControl.h"
#include "ZRWindowOpeners.h"
#include "ui/import/ImportFromFileViewController.h"
#include "ui/import/ZRReadingListImport.h"

void ZRAppDelegate::updateMainMenuBar()
{
    ZRMenuBarItemControl::shared().updateVisibility();
    ZRMainMenu::of(*this).rebuild();
}

void ZRAppDelegate::importFromFile()
{
    // The dialog lives on the stack: exec() returns only once it is closed, and it is destroyed
    // right after.
    ImportFromFileViewController import;
    import.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    import.setWindowTitle(Localized("Import"));
    import.setWindowModality(Qt::ApplicationModal);
    import.exec();
}

void ZRAppDelegate::importLinksFromSafariReadingList() { ZRReadingListImport::run(visibleMainWindow()); }

void ZRAppDelegate::retryAll() { ZRDownloadsController::shared().retryAll(); }

// Goes through an opener that setupPreferences() registers while building the integrations pane.
void ZRAppDelegate::showCustomIntegrationsConsole() { ZRWindowOpeners::open(ZRWindowOpeners::Window::CustomIntegrationsConsole); }
