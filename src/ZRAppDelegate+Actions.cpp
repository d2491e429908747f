/*
 * Carries out the delegate's commands that open a window, a dialog or a web page. Most of them
 * hand over to a shared controller or a static helper, so little state is kept here. Dialogs that
 * need a parent get it from visibleMainWindow(), and the settings are built on demand before their
 * window is shown.
 */
#include "ZRAppDelegate.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRAboutWindow/ZRAboutWindowController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ZRLoginDialog.h"
#include "ZRMakerWebPages.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/guided_extraction/ZRLoginHelper.h"
#include "ui/main_window/ZRMainWindow.h"

// Gives null both when there is no main window and when it is hidden, so callers must accept a
// dialog without a parent.
QWidget* ZRAppDelegate::visibleMainWindow() const
{
    return m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.get() : nullptr;
}

void ZRAppDelegate::showLoginDialogForURL()
{
    // The login browser shares its website data with the engine's downloads.
    ZRLoginDialog::run(visibleMainWindow(), &ZRLoginHelper::showLoginBrowser);
}

void ZRAppDelegate::showPreferences()
{
    // Builds the panes on the first call and returns at once on later ones. It has to come first,
    // because it is what creates the shared controller fetched on the next line.
    setupPreferences();
    ZRPreferencePanesWindowController* settings = ZRPreferencePanesWindowController::shared();
    if (!settings)
        ZRFatalError(QStringLiteral("The settings window is not built"));
    settings->showWindow();
    settings->activateWindow();
}

void ZRAppDelegate::showMainWindow()
{
    // Before the main window exists this does nothing, so callers need no check of their own.
    if (m_mainWindow)
        m_mainWindow->bringToFront();
}

void ZRAppDelegate::showSupport() { PTSupportDialogWindowController::shared().showWindow(nullptr, QString(), true); }

void ZRAppDelegate::startUserGuidedExtraction() { ZRGuidedExtractionWindowController::show(); }

void ZRAppDelegate::checkForUpdates(bool userInitiated) { HVUpdateProvider::shared().checkForUpdates(userInitiated); }

QString ZRAppDelegate::acknowledgmentText()
{
    return QStringList({ Localized("This software uses libraries from the FFmpeg project under the LGPLv2.1."),
                           Localized("This software uses code of LAME licensed under LGPL."),
                           Localized("This software uses code of Vorbis licensed under BSD."),
                           Localized("This software uses code of OpenH264 licensed under BSD.") })
        .join(QStringLiteral("\n\n"));
}

void ZRAppDelegate::showAboutWindow()
{
    ZRAboutWindowController& about = ZRAboutWindowController::shared();
    // The controller is shared, so its text and delegate are set again on each opening, before the
    // window shows.
    about.setAcknowledgmentText(acknowledgmentText());
    about.setDelegate(this);
    about.showWindow();
}

void ZRAppDelegate::openEULA() { ZRMakerWebPages::open(ZRMakerWebPages::eula); }

void ZRAppDelegate::openFBSite() { ZRMakerWebPages::open(ZRMakerWebPages::socialPage); }

void ZRAppDelegate::showReleaseNotes() { ZRMakerWebPages::open(ZRMakerWebPages::releaseNotes); }

void ZRAppDelegate::askForRatings()
{
    ZRAlert alert;
    alert.messageText = Localized("Thank you! This is your 10th completed download - we hope that you enjoy Trovik! Would you be "
                                  "interested in supporting us by liking us on Facebook?");
    alert.informativeText = Localized("We would really appreciate if you spent a few moments with rating Trovik, or liking us on Facebook.");
    // The order carries meaning: the test below opens the page for the first button, so swapping
    // the two would make Cancel open it.
    alert.buttons = { Localized("Open Facebook Page"), Localized("Cancel") };
    if (ZRAlertPresenter::shared().runModal(alert).response == ZRAlertFirstButtonReturn)
        openFBSite();
}
