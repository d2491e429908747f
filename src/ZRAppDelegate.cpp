/*
 * Builds the delegate and takes the application through its launch. The constructor prepares
 * stored state, then launch runs awakeFromNib, applicationWillFinishLaunching and
 * applicationDidFinishLaunching in that order, as the later stages need the window made in the
 * first. Most work goes through runStep, which records each finished step in m_launchSteps. Once
 * running, reopen requests and arguments from a second launch arrive here and bring up the window
 * or the tray popover. The destructor takes back the registrations made on the way.
 */
#include "ZRAppDelegate.h"

#include "ZRProxyPassword.h"

#include "PlomtideUI/PTNotificationNames.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRAppSetup.h"
#include "ZRCore/ZRDispatch.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRDelegateServices.h"
#include "ZRMenuBarItemControl.h"
#include "ZRTemporaryFolder.h"
#include "ZRTrovikApplicationStateProvider.h"
#include "ZRWindowOpeners.h"
#include "ui/intro/ZRIntroWindowController.h"
#include "ui/main_window/ZRMainWindow.h"
#include "ui/main_window/ZRTrovikDockProgress.h"
#include "TrovikCore/integration/CustomIntegrationsOnlineRegistry.h"
#include "TrovikCore/web/ZRWebProfile.h"

#include <QGuiApplication>

namespace {
QPointer<ZRAppDelegate>& sharedInstance()
{
    // Created on first use. The QPointer clears itself when the delegate is destroyed, so
    // sharedDelegate then returns null.
    static QPointer<ZRAppDelegate> delegate;
    return delegate;
}
} // namespace

ZRAppDelegate::ZRAppDelegate(const SandboxMigration::Roots& migrationRoots, QObject* parent)
    : PTAppDelegate(parent)
{
    ZRApplicationPreferences::installDictionaryRepresentation();
    // Migration runs ahead of the steps that restore cookies, check the queue and recreate the
    // temporary folder.
    runStep(QStringLiteral("SandboxMigration.performIfNecessary"), [&migrationRoots] { SandboxMigration::performIfNecessary(migrationRoots); });
    // Before the queue can start a download that needs a sign-in from an earlier run.
    runStep(QStringLiteral("ZRWebProfile.restoreStoredCookies"), &ZRWebProfile::restoreStoredCookies);
    runStep(QStringLiteral("checkLaunchQueue"), [this] {
        // The window does not exist yet, so a callback is passed instead of a pointer. It gives
        // null until awakeFromNib has made the window, and again after the delegate is gone.
        ZRDelegateServices::shared().checkLaunchQueue([self = QPointer<ZRAppDelegate>(this)] { return self ? self->mainWindow() : nullptr; });
    });
    runStep(QStringLiteral("recreateTemporaryFolder"), &ZRTemporaryFolder::recreate);
}

ZRAppDelegate::~ZRAppDelegate()
{
    // Cleared only if it is this delegate; one that was never published must not remove the
    // handler of the one that was.
    if (ZRURLHandler::registered() == this)
        ZRURLHandler::setRegistered(nullptr);
    if (m_installedHistoryOpener)
        ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::History, nullptr);
    uninstallServices();
}

ZRAppDelegate* ZRAppDelegate::sharedDelegate() { return sharedInstance().data(); }

ZRMainWindow* ZRAppDelegate::mainWindow() const { return m_mainWindow.get(); }

// The name is added after the work returns, so the list holds completed steps in the order they
// ended. A step that throws is not recorded.
void ZRAppDelegate::runStep(const QString& name, const std::function<void()>& work)
{
    work();
    m_launchSteps.append(name);
}

void ZRAppDelegate::launch()
{
    // This has to come first: it creates m_mainWindow, which applicationDidFinishLaunching treats
    // as a fatal error to be without.
    awakeFromNib();
    applicationWillFinishLaunching();
    applicationDidFinishLaunching();
}

void ZRAppDelegate::awakeFromNib()
{
    m_mainWindow = std::make_unique<ZRMainWindow>();
    // A plain second pointer to the same window; m_mainWindow remains the owner.
    window = m_mainWindow.get();
    runStep(QStringLiteral("loadQueueView"), [this] { m_mainWindow->loadQueueView(); });
    // Skipped when a menu bar control is already installed, so its actions are not replaced.
    if (!ZRMenuBarItemControl::isInstalled())
        runStep(QStringLiteral("installTrayItem"), [this] { installTrayItem(); });
    runStep(QStringLiteral("_updateAppearance"), [this] { _updateAppearance(); });
    runStep(QStringLiteral("observeAppearanceSettings"), [this] {
        ZRNotificationCenter::defaultCenter().addObserver(this, PTNotificationNames::AppearanceSettingsDidChange,
            [this](const ZRNotification&) { _updateAppearance(); });
    });
    runStep(QStringLiteral("installApplicationStateProvider"),
        [] { ZRAppSetup::setStateProvider(std::make_unique<ZRTrovikApplicationStateProvider>()); });
    runStep(QStringLiteral("publishSharedDelegate"), [this] {
        // The first delegate wins. While it lives, a second one is not published, does not become
        // the URL handler and installs no services. After it is destroyed the slot is empty and
        // can be taken again.
        if (!sharedInstance()) {
            sharedInstance() = this;
            ZRURLHandler::setRegistered(this);
            installServices();
        }
    });
}

void ZRAppDelegate::_updateAppearance()
{
    // No look of its own: the window follows the desktop's.
    if (m_mainWindow)
        m_mainWindow->setPalette(QPalette());
}

void ZRAppDelegate::applicationWillFinishLaunching()
{
    runStep(QStringLiteral("setActivationPolicy"), [this] {
        // With the Dock icon hidden the application starts as an accessory; openURLs sets the same
        // policy again after opening files.
        m_activationPolicy = ZRApplicationPreferences::showIconInDock() ? ActivationPolicy::Regular : ActivationPolicy::Accessory;
        // The delegate decides when the application quits, not the last window.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    });
    // The window and the tray item are never both hidden.
    if (!ZRApplicationPreferences::showIconInDock() && !ZRApplicationPreferences::showTrovikInMenuBar.get())
        runStep(QStringLiteral("showMenuBarItem"), [] { ZRMenuBarItemControl::keepTaskbarOrTrayIconShown(); });
}

void ZRAppDelegate::applicationDidFinishLaunching()
{
    // The base class goes first, before any of the steps that belong to this application.
    runStep(QStringLiteral("PTAppDelegate.applicationDidFinishLaunching"), [this] { PTAppDelegate::applicationDidFinishLaunching(); });
    runStep(QStringLiteral("ZRCompletedDownloadsController.shared"), [] { ZRDelegateServices::shared().createHistoryStore(); });
    runStep(QStringLiteral("connectMainWindow"), [this] {
        if (!m_mainWindow)
            ZRFatalError(QStringLiteral("The main window is not loaded"));
        // Closing the window asks to quit and so passes the quit guards instead of just hiding it.
        // The unique connection keeps a repeated call from asking twice.
        connect(m_mainWindow.get(), &ZRMainWindow::closeRequested, this, &ZRAppDelegate::terminate, Qt::UniqueConnection);
    });
    runStep(QStringLiteral("setupSupport"), [this] { setupSupport(); });
    runStep(QStringLiteral("setupPreferences"), [this] {
        // Preferences are set up before the proxy is applied, and both count as one step.
        setupPreferences();
        // The stored proxy reaches the engine before the first request goes out.
        ZRProxyPassword::applyToEngine();
    });
    runStep(QStringLiteral("setupUserNotifications"), [this] { setupUserNotifications(); });
    runStep(QStringLiteral("setupUIFeedbackProvider"), [this] { setupUIFeedbackProvider(); });
    if (ZRTrovikDockProgress::trovikDockIconProgress().showFlag)
        runStep(QStringLiteral("updateDockIcon"), [] { ZRTrovikDockProgress::trovikDockIconProgress().updateDockIcon(); });
    // Only beta builds check at launch. The false here contrasts with the true that the tray
    // menu's own command passes.
    if (ZRAppSetup::isBetaBuild())
        runStep(QStringLiteral("checkForUpdates"), [] { HVUpdateProvider::shared().checkForUpdates(false); });
    runStep(QStringLiteral("updateMainMenuBar"), [this] { updateMainMenuBar(); });
    runStep(QStringLiteral("ZRIntroWindowController.presentIfNecessary"), &ZRIntroWindowController::presentIfNecessary);
    showMainWindowIfDockIconShown();
    runStep(QStringLiteral("registerForSettingsMenuAndTouchBarUpdates"), [this] { registerForSettingsMenuAndTouchBarUpdates(); });
    // This step ends as soon as the timer is set. The two checks inside run about a second later
    // and add their own names then, so in the list they come after steps that are written further
    // down.
    runStep(QStringLiteral("scheduleNetworkToolChecks"), [this] {
        // Passing the delegate as context ties the delayed work to it, since the lambda uses this.
        ZRDispatch::onMain(1.0, this, [this] {
            runStep(QStringLiteral("_detectAdLock"), [this] { _detectAdLock(); });
            runStep(QStringLiteral("_detectLittleSnitchOrHandsOff"), [this] { _detectLittleSnitchOrHandsOff(); });
        });
    });
    runStep(QStringLiteral("CustomIntegrationsOnlineRegistry.initialize"), &CustomIntegrationsOnlineRegistry::initialize);
}

// Three cases: with a Dock icon the window is shown; without one but with a usable tray nothing is
// shown; with neither, the window is shown after all. Only the cases that show it record a step.
void ZRAppDelegate::showMainWindowIfDockIconShown()
{
    if (!ZRApplicationPreferences::showIconInDock()) {
        if (ZRMenuBarItemControl::shared().canBeShown())
            return;
        // Without a tray to hold the item, a tray-only launch would leave nothing on screen.
        ZRLog(QStringLiteral("The desktop shows no tray; showing the main window instead of the tray item"));
    }
    runStep(QStringLiteral("showMainWindow"), [this] { m_mainWindow->bringToFront(); });
}

// The argument is ignored, because reopen decides by the Dock and tray settings and not by whether
// windows are visible.
bool ZRAppDelegate::applicationShouldHandleReopen(bool)
{
    reopen();
    return true;
}

bool ZRAppDelegate::applicationOpenUntitledFile()
{
    reopen();
    return true;
}

void ZRAppDelegate::reopen()
{
    // Follows the same rule as the launch: the window answers if there is a Dock icon or no tray,
    // otherwise the popover does.
    ZRMenuBarItemControl& item = ZRMenuBarItemControl::shared();
    // Without a tray the popover has nowhere to open: the main window answers instead.
    if (ZRApplicationPreferences::showIconInDock() || !item.canBeShown()) {
        if (m_mainWindow)
            m_mainWindow->bringToFront();
        return;
    }
    // Toggling an open popover would close it, so a second request leaves it as it is.
    if (!item.isPopoverShown())
        item.togglePopover();
}

void ZRAppDelegate::handleArgumentsFromAnotherLaunch(const QStringList& arguments, const QString& workingDirectory)
{
    // The first argument is the program itself and is left out: of three arguments, two are
    // reported and passed on.
    ZRLog(QStringLiteral("Received %1 arguments from another launch").arg(arguments.size() - 1));
    // The application comes forward before the arguments are handled, so a launch without any
    // still brings up the window or popover.
    applicationShouldHandleReopen(m_mainWindow && m_mainWindow->isVisible());
    openArguments(arguments.mid(1), workingDirectory);
}
