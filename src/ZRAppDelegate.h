#pragma once

#include "PlomtideUI/PTAppDelegate.h"
#include "PlomtideUI/PTSettingsWarningProvider.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/settings/ZREngineValues.h"
#include "ZRAboutWindow/ZRAboutWindowControllerDelegate.h"
#include "ZRCoreUI/ZRURLHandler.h"
#include "utils/SandboxMigration.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMimeData;
class ZRDownloader;
class ZRDownloadRowServices;
class ZRMainWindow;
class ZRMainWindowQueueServices;
class ZRDownloaderDebuggerWindowController;

// The application delegate: starts the application in a fixed order, answers reopen requests
// and guards the quit. Its concerns are split over ZRAppDelegate+*.cpp files. The windows reach
// it only through the services it installs at launch (ZRAppDelegate+Services.cpp).
class ZRAppDelegate : public PTAppDelegate,
                      public PTSettingsWarningProvider,
                      public ZRURLHandler,
                      public ZRAboutWindowControllerDelegate {
    Q_OBJECT
    Q_INTERFACES(PTSettingsWarningProvider ZRAboutWindowControllerDelegate)
public:
    // Runs the start-up work that comes before any window: the one-time migration, the
    // launch-time queue check and a fresh temporary folder.
    explicit ZRAppDelegate(const SandboxMigration::Roots& migrationRoots = SandboxMigration::Roots::current(),
        QObject* parent = nullptr);
    ~ZRAppDelegate() override;

    // Null until a delegate's main window is loaded; then that delegate while it lives.
    static ZRAppDelegate* sharedDelegate();

    // awakeFromNib(), applicationWillFinishLaunching() and applicationDidFinishLaunching(), in order.
    void launch();
    // Loads the main window, then publishes the delegate as the shared one.
    void awakeFromNib();
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching() override;

    // Both always answer true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool applicationOpenUntitledFile();
    // A later launch handed its arguments over; it counts as a reopen.
    void handleArgumentsFromAnotherLaunch(const QStringList& arguments, const QString& workingDirectory);

    TerminateReply applicationShouldTerminate() override;
    void applicationWillTerminate();
    // A quit request from the user: asks the guards and quits the event loop when they agree.
    void terminate();
    // SIGTERM or SIGINT: quits as Quit does, without questions nobody can answer, and ends the
    // run cleanly, so it is not counted as a crash.
    void terminateOnSignal(int signalNumber);

    // Builds the settings window once.
    void setupPreferences();

    ZRMainWindow* mainWindow() const;
    // "Accessory" is the tray-only mode: no window at launch.
    enum class ActivationPolicy { Regular, Accessory };
    ActivationPolicy activationPolicy() const { return m_activationPolicy; }
    // The start-up steps in the order they ran.
    const QStringList& launchSteps() const { return m_launchSteps; }
    // How long a quit waits for user-guided extraction to hand its links over.
    void setGuidedExtractionWaitLimit(int milliseconds) { m_guidedExtractionWaitLimit = milliseconds; }

    // Extensions, each in its own file.
    void setupSupport();
    QList<PTSettingsWarning> potentiallyMisconfiguredSettings() const override;
    // The maker's vacation, announced in the support dialog.
    static PTSupportDialogWindowController::DateRange vacationDateRange();
    // A web link to the support pages opens the support dialog instead; false for any other link.
    bool continueUserActivity(const QUrl& webpageURL);
    void setupUserNotifications();
    // The "While Away" panel over the suppressed-actions log (ZRAppDelegate+SuppressedActions.cpp).
    void setupUIFeedbackProvider();
    void showSuppressedActionsLog();
    void updateMainMenuBar();
    void registerForSettingsMenuAndTouchBarUpdates();
    void _detectAdLock();
    void _detectLittleSnitchOrHandsOff();
    // Links and files named on the command line of this or a later launch.
    void openArguments(const QStringList& arguments, const QString& workingDirectory);

    // URL intake (ZRAppDelegate+URLHandling.cpp): help pages, the support scheme, import files,
    // the application's own scheme, and everything else as links to download.
    void handlerShouldProcessURL(const QUrl& url) override;
    // Opened URLs and files; a ".tkci" file first in the list is imported and nothing else is read.
    void openURLs(const QList<QUrl>& urls);
    // The two Services on the application icon.
    void dropURLsOnDockIcon(const QMimeData* pasteboard);
    void dropStringOnDockIcon(const QMimeData* pasteboard);
    // The engine asks for a link to be opened in user-guided extraction.
    void linkFilterWindowControllerOpenLinkInUserGuidedExtraction(const QUrl& url);

    // Download notifications (ZRAppDelegate+Notifications.cpp): posted for every download that ends,
    // and the user's answer to one.
    void scheduleNotification(ZRDownloader* downloader);
    void userNotificationCenterDidReceive(const QString& actionIdentifier, const QVariantMap& userInfo);
    // False holds the notification back.
    bool userNotificationCenterShouldPresent(const QVariantMap& userInfo) const;

    // Explains a failed download by its error type (ZRAppDelegate+FailureExplanations.cpp).
    void reportDownloaderFailure(ZRDownloader* downloader);

    // Menu and button actions (ZRAppDelegate+Actions.cpp, ZRAppDelegate+QueueActions.cpp).
    void start();
    void pauseAllDownloaders();
    void clearFinishedDownloads();
    void clearInactiveDownloads();
    void delayedStart();
    bool isDelayedStartPending() const { return m_isDelayedStartPending; }
    void showLoginDialogForURL();
    void showPreferences();
    void showMainWindow();
    void showSupport() override;
    void startUserGuidedExtraction();
    void checkForUpdates(bool userInitiated = true);
    void showAboutWindow();
    void openEULA();
    void openFBSite();
    void showReleaseNotes();
    void askForRatings();
    // The history, link-search, quick-start and debugger windows (ZRAppDelegate+AuxiliaryWindows.cpp).
    void showHistory();
    // Shows the link-search popup near the main window, or closes it when shown.
    void search();
    QWidget* searchPopover() const { return m_searchPopover; }
    void showQuickStart();
    // A new debugger window in place of any earlier one.
    void debugDownloader();
    ZRDownloaderDebuggerWindowController* debugController() const;
    // Main menu, settings menu and the application icon's menu (ZRAppDelegate+MainMenu.cpp,
    // +SettingsMenu.cpp, +DockMenu.cpp).
    void _updateSettingsMenuAndTouchBar();
    void _updateSettingsMenu();
    void setPostprocessingOption(QAction* sender);
    // False when refused (the conversion hand-off without a preset).
    bool setPostprocessingOption(ZRPostprocessingPreference value);
    void setQualitySelectionPreference(QAction* sender);
    // A new menu each time: the tray menu offers it. The launcher's actions run its items by
    // identifier, passed after dockMenuActionSwitch; false for an unknown identifier.
    QMenu* applicationDockMenu(QWidget* parent = nullptr);
    static inline const QString dockMenuActionSwitch = QStringLiteral("--dock-menu-action");
    bool performDockMenuAction(const QString& identifier);
    // The pasteboard's links, else the empty Open URLs sheet.
    void addFromPasteboard();
    void importFromFile();
    // Queues the reading list of a bookmarks file the user picks.
    void importLinksFromSafariReadingList();
    void retryAll();
    void showCustomIntegrationsConsole();
    // Where alerts about downloads appear: a sheet on the main window while it is visible.
    QWidget* visibleMainWindow() const;
    static QString acknowledgmentText();

private:
    // The main window's and the rows' services and the tray item, reaching back to this delegate.
    void installServices();
    void uninstallServices();
    void installTrayItem();

    void _performAction(const QString& actionIdentifier, const QVariantMap& userInfo);
    void runStep(const QString& name, const std::function<void()>& work);
    void _updateAppearance();
    void showMainWindowIfDockIconShown();
    void reopen();

    bool confirmQuitWithRunningDownloads();
    bool waitForGuidedExtraction();
    bool confirmQuitDuringUpdate();

    std::unique_ptr<ZRMainWindow> m_mainWindow;
    ActivationPolicy m_activationPolicy = ActivationPolicy::Regular;
    QStringList m_launchSteps;
    int m_guidedExtractionWaitLimit = 10000;
    bool m_isAnsweringQuitRequest = false;
    bool m_isDelayedStartPending = false;
    QPointer<QWidget> m_searchPopover;
    QPointer<ZRDownloaderDebuggerWindowController> m_debugController;
    // The history opener and the services go with the delegate that installed them.
    bool m_installedHistoryOpener = false;
    const ZRMainWindowQueueServices* m_installedQueueServices = nullptr;
    const ZRDownloadRowServices* m_installedRowServices = nullptr;
};
