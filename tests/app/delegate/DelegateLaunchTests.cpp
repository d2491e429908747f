/*
 * Launches the application delegate inside the test process, with recording doubles for its
 * services and its tray item, and checks what the launch does and in which order. A test first
 * sets preferences or the version variable, then constructs a delegate and calls its launch or
 * just the one setup it needs. The delegate, the main window and the menu bar item are then
 * inspected, sometimes after the event loop has run for a while. Preferences, the settings window
 * and installed services are shared between delegates, so loops and tests reset them in between.
 */
#include "app/DelegateTest.h"
#include "main_window/HubTestsSupport.h"

#include "PlomtideCore/PTPrivacyPoliciesProvider.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ZRTemporaryFolder.h"
#include "ui/main_window/ZRMainWindow.h"
#include "ui/main_window/ZRMainWindowQueueServices.h"
#include "ui/main_window/table_view/ZRDownloadRowServices.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Each test makes its delegates itself.
class DelegateLaunch : public DelegateTest {
protected:
    void SetUp() override
    {
        DelegateTest::SetUp();
        // Switched off after the base setup, so the tests start from this one known value.
        ZRApplicationPreferences::setShowSolidarityWithUkraine(false);
        services = delegateServices;
        // The variable belongs to the process and would carry a version set by one test into the
        // next, so it is cleared before and after each.
        qunsetenv("TROVIK_SYSTEM_VERSION");
    }

    void TearDown() override
    {
        DelegateTest::TearDown();
        qunsetenv("TROVIK_SYSTEM_VERSION");
    }

    // Runs the event loop for the given time, so that timers and queued calls get their turn; a
    // plain sleep would hold them up.
    static void spin(int milliseconds)
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Gives the class names of the panes in the order the settings window holds them, so that
    // order and choice can be compared at once.
    static QStringList paneClasses()
    {
        QStringList names;
        for (const ZRPreferencePaneViewController* pane : ZRPreferencePanesWindowController::shared()->panes())
            names.append(QString::fromLatin1(pane->metaObject()->className()));
        return names;
    }

    // Set again for each test from the base fixture; it shows which services the delegate called.
    RecordingDelegateServices* services = nullptr;
};
} // namespace

TEST_F(DelegateLaunch, StepsRunInTheFixedOrder)
{
    ZRAppDelegate delegate(emptyRoots());
    delegate.launch();
    // These 23 steps are compared as a whole, so a step that is added, dropped or moved fails the
    // test and the list has to change with the launch.
    const QStringList expected = {
        "SandboxMigration.performIfNecessary",
        "ZRWebProfile.restoreStoredCookies",
        "checkLaunchQueue",
        "recreateTemporaryFolder",
        "loadQueueView",
        "_updateAppearance",
        "observeAppearanceSettings",
        "installApplicationStateProvider",
        "publishSharedDelegate",
        "setActivationPolicy",
        "PTAppDelegate.applicationDidFinishLaunching",
        "ZRCompletedDownloadsController.shared",
        "connectMainWindow",
        "setupSupport",
        "setupPreferences",
        "setupUserNotifications",
        "setupUIFeedbackProvider",
        "updateMainMenuBar",
        "ZRIntroWindowController.presentIfNecessary",
        "showMainWindow",
        "registerForSettingsMenuAndTouchBarUpdates",
        "scheduleNetworkToolChecks",
        "CustomIntegrationsOnlineRegistry.initialize",
    };
    EXPECT_EQ(delegate.launchSteps(), expected) << delegate.launchSteps().join(QLatin1Char(' ')).toStdString();
    // Of all the steps, only these calls reach the recording services, and the queue check comes
    // before the history store.
    EXPECT_EQ(services->calls, (QStringList { "checkLaunchQueue", "createHistoryStore" }));
    EXPECT_TRUE(services->migrationDoneAtQueueCheck) << "the migration runs before anything else";
    EXPECT_EQ(ZRAppDelegate::sharedDelegate(), &delegate);
    EXPECT_TRUE(delegate.mainWindow()->isVisible());

    // The checks for interfering network tools come a second later, in this order.
    spin(400);
    // 400 ms into the wait the one-second delay has not run out, so the checks must not have
    // begun.
    EXPECT_FALSE(delegate.launchSteps().contains(QStringLiteral("_detectAdLock")));
    spin(900);
    // 400 + 900 = 1300 ms have passed by now. Skipping the 23 launch steps leaves just what was
    // added later.
    EXPECT_EQ(delegate.launchSteps().mid(expected.size()), (QStringList { "_detectAdLock", "_detectLittleSnitchOrHandsOff" }));
    // The browser's stored cookies are read from its file; the launch never pays for the browser itself.
    EXPECT_FALSE(ZRWebProfile::exists());
}

// The windows reach the delegate only through the services it installs; a test's doubles stay.
TEST_F(DelegateLaunch, TheWindowsReachTheDelegateThroughItsServicesWhileItLives)
{
    // Keeps the downloader added below from being started by the queue.
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    {
        ZRAppDelegate delegate(emptyRoots());
        delegate.awakeFromNib();
        EXPECT_TRUE(ZRMainWindowQueueServices::isInstalled());
        EXPECT_TRUE(ZRDownloadRowServices::isInstalled());
        auto* finished = new HubTestDownloader;
        ZRDownloadsController::shared().addDownloaders({ finished });
        finished->end();
        // The call goes through the installed services, so an empty list afterwards proves that
        // they lead to the delegate.
        ZRMainWindowQueueServices::shared().clearFinishedDownloads();
        EXPECT_TRUE(ZRDownloadsController::shared().downloaders().isEmpty()) << "the drop zone's clear reaches the delegate";
    }
    EXPECT_FALSE(ZRMainWindowQueueServices::isInstalled()) << "the default is back once the delegate is gone";
    EXPECT_FALSE(ZRDownloadRowServices::isInstalled());

    class KeptServices : public ZRMainWindowQueueServices {};
    // Installed before the delegate exists, so the delegate finds services already in place and
    // has to leave them alone.
    KeptServices& kept = installShared<KeptServices>(&ZRMainWindowQueueServices::setShared);
    {
        ZRAppDelegate delegate(emptyRoots());
        delegate.awakeFromNib();
        EXPECT_EQ(&ZRMainWindowQueueServices::shared(), &kept);
    }
    EXPECT_EQ(&ZRMainWindowQueueServices::shared(), &kept) << "nor taken away by the delegate";
    // Takes the double out again, so that tests after this one find no services installed.
    ZRMainWindowQueueServices::setShared(nullptr);
}

TEST_F(DelegateLaunch, TheWindowAndTheTrayItemAreNeverBothHidden)
{
    // One row for each pairing of the two settings, with what the launch must make of it. With
    // both off, the last row, the launch stores the menu bar setting as on, stays out of the
    // taskbar with its window hidden, and tells the tray item twice instead of once.
    struct Case {
        bool dockIcon;
        bool menuBar;
        bool storedMenuBarAfter;
        ZRAppDelegate::ActivationPolicy policy;
        bool windowShown;
        int visibilityUpdates;
    };
    using Policy = ZRAppDelegate::ActivationPolicy;
    // The main menu's update tells the tray item once; a launch with both hidden tells it before.
    for (const Case& c : { Case { true, true, true, Policy::Regular, true, 1 }, Case { true, false, false, Policy::Regular, true, 1 },
             Case { false, true, true, Policy::Accessory, false, 1 }, Case { false, false, true, Policy::Accessory, false, 2 } }) {
        clearPreferences();
        // A new item for each row starts its counters at zero; otherwise updates from earlier rows
        // would add up.
        menuBarItem = &RecordingMenuBarItem::install();
        ZRApplicationPreferences::setShowIconInDock(c.dockIcon);
        ZRApplicationPreferences::showTrovikInMenuBar.set(c.menuBar);
        ZRPreferences::shared().synchronize();

        ZRAppDelegate delegate(emptyRoots());
        delegate.launch();
        const std::string label = "dock " + std::to_string(c.dockIcon) + ", menu bar " + std::to_string(c.menuBar);
        EXPECT_EQ(delegate.activationPolicy(), c.policy) << label;
        EXPECT_EQ(delegate.mainWindow()->isVisible(), c.windowShown) << label;
        EXPECT_EQ(menuBarItem->visibilityUpdates, c.visibilityUpdates) << label;
        // Read back from the file, as the next launch would.
        const ZRPreferences file(ZRPreferences::shared().fileName());
        // The stored value is read through a store of its own, so a change held only in memory
        // would not pass.
        EXPECT_EQ(ZRApplicationPreferences::showTrovikInMenuBar.get(file), c.storedMenuBarAfter) << label;
        if (c.visibilityUpdates > 1) {
            // On the first update of a launch with both off, the setting must already be on, or
            // the item would find itself told to stay hidden.
            EXPECT_TRUE(menuBarItem->menuBarKeyAtUpdate) << "the item is shown with the key already on";
        }
        // The settings window is shared and outlives the delegate, so it is removed before the
        // next row sets one up.
        ZRPreferencePanesWindowController::destroySharedController();
    }
}

// A desktop without a tray cannot show the item, so a tray-only launch shows the window.
TEST_F(DelegateLaunch, ATrayOnlyLaunchWithoutATrayShowsTheWindow)
{
    // Runs the same tray-only settings twice; only the presence of a tray differs, so it alone
    // accounts for a different result.
    for (const bool trayAvailable : { true, false }) {
        clearPreferences();
        menuBarItem = &RecordingMenuBarItem::install();
        menuBarItem->trayAvailable = trayAvailable;
        ZRApplicationPreferences::setShowIconInDock(false);
        ZRApplicationPreferences::showTrovikInMenuBar.set(true);

        // Created before the delegate, so that messages from the launch are captured.
        ZRLogCapture log;
        ZRAppDelegate delegate(emptyRoots());
        delegate.launch();
        const std::string label = "tray available " + std::to_string(trayAvailable);
        // Without a tray the window is the only way to reach the application, so it has to show;
        // with one it stays hidden.
        EXPECT_EQ(delegate.mainWindow()->isVisible(), !trayAvailable) << label;
        EXPECT_EQ(log.contains(QStringLiteral("shows no tray")), !trayAvailable) << label;
        EXPECT_FALSE(ZRApplicationPreferences::showIconInDock()) << "the setting stays as chosen";
        ZRPreferencePanesWindowController::destroySharedController();
    }
}

TEST_F(DelegateLaunch, ReopenBringsTheWindowOrOpensThePopoverOnce)
{
    // With the taskbar icon off, reopening leads to the tray popover and not to the window.
    ZRApplicationPreferences::setShowIconInDock(false);
    ZRAppDelegate delegate(emptyRoots());
    delegate.launch();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_EQ(menuBarItem->toggles, 1);
    EXPECT_TRUE(delegate.applicationOpenUntitledFile());
    // The popover is switched by a toggle, so a second one would close what the first had opened.
    EXPECT_EQ(menuBarItem->toggles, 1) << "an open popover stays open";
    EXPECT_FALSE(delegate.mainWindow()->isVisible());

    // With the icon on, the same request must bring up the window and leave the popover count at
    // 1.
    ZRApplicationPreferences::setShowIconInDock(true);
    delegate.handleArgumentsFromAnotherLaunch({ QStringLiteral("trovik"), QStringLiteral("https://127.0.0.1/a") }, QDir::currentPath());
    EXPECT_TRUE(delegate.mainWindow()->isVisible()) << "a second launch counts as reopen";
    EXPECT_EQ(menuBarItem->toggles, 1);
}

TEST_F(DelegateLaunch, TheTemporaryFolderIsThisInstancesAloneAndEmptyAtLaunch)
{
    const QString ours = ZRTemporaryFolder::path();
    // A sibling folder in the same parent stands for another instance that may still be using its
    // files.
    const QString other = QFileInfo(ours).absolutePath() + QStringLiteral("/instance-4000000");
    QDir().mkpath(ours);
    QDir().mkpath(other);
    // Both folders get a leftover file, so clearing too much shows up as clearly as clearing too
    // little.
    for (const QString& folder : { ours, other }) {
        QFile leftover(folder + QStringLiteral("/leftover"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }

    // Constructing the delegate is enough to recreate the folder; launch is not called here.
    ZRAppDelegate delegate(emptyRoots());
    EXPECT_TRUE(QFileInfo(ours).isDir());
    EXPECT_TRUE(QDir(ours).isEmpty());
    // Masks out the read bits of group and others and the write bit of others; none of them may be
    // set.
    EXPECT_EQ(QFileInfo(ours).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/leftover"))) << "another instance's folder is left alone";

    // Ending the application removes its own folder entirely, not just the content, and still
    // leaves the sibling alone.
    delegate.applicationWillTerminate();
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/leftover")));
}

TEST_F(DelegateLaunch, SettingsWindowHasItsThreeSectionsOnceByVersion)
{
    // Each row gives a version and the classes expected in the two places that depend on it. At
    // 14.2 the postprocessing pane is the one of 13.6 while the integrations pane is already that
    // of 26.0, so the two switch at different versions.
    struct Case {
        const char* systemVersion;
        const char* postprocessing;
        const char* customIntegrations;
    };
    for (const Case& c : { Case { "26.0", "PostprocessingSettingsPane", "CustomIntegrationsPreferencesController" },
             Case { "14.2", "ZRPostprocessingPreferencesViewController", "CustomIntegrationsPreferencesController" },
             Case { "13.6", "ZRPostprocessingPreferencesViewController", "ZRCustomIntegrationsPreferencesViewController" } }) {
        // Has to be set before the panes are built, as their classes are chosen by version at that
        // point.
        qputenv("TROVIK_SYSTEM_VERSION", c.systemVersion);
        // Setup does nothing when the shared window already has its panes, so without this each
        // later row would see those of the first.
        ZRPreferencePanesWindowController::destroySharedController();
        ZRAppDelegate delegate(emptyRoots());
        delegate.setupPreferences();
        // Fifteen panes in fixed order; only the sixth and the tenth change with the version.
        const QStringList expected = { "ZRGeneralPreferencesViewController", "ZRAppearancePreferencesViewController",
            "ZRFilePreferencesViewController", "ZRHistoryPreferencesViewController", "ZRBrowserExtensionsController",
            c.postprocessing, "ZRSubtitlesPreferencesViewController", "ZRNetworkPreferencesViewController",
            "ZRSupportedSitesViewController", c.customIntegrations, "ZRSearchEnginesViewController",
            "PTPrivacyPolicyPreferencesViewController", "ZRAdvancedPreferencesViewController", "ZRUpdatesViewController",
            "ZRExperimentalFeaturesViewController" };
        EXPECT_EQ(paneClasses(), expected) << c.systemVersion;
        ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::shared();
        // Looked up by identifier, which must stay the same whichever class fills the place.
        EXPECT_NE(window->pane(QStringLiteral("com.maroveld.preferences.custom.integration")), nullptr) << c.systemVersion;
        EXPECT_NE(window->pane(QStringLiteral("com.maroveld.destination.settings.pane")), nullptr) << c.systemVersion;
    }

    const QList<PTPrivacyPolicyRule> rules = PTPrivacyPoliciesProvider::privacyPolicies();
    // Stops here on any other count, since the lines below index both rules.
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].title, PTPrivacyPolicyRule::analyticsRule().title);
    EXPECT_EQ(rules[1].title, QStringLiteral("Send Anonymous Site Statistics"));
    EXPECT_FALSE(rules[1].showsInIntro);
    // The rule is not a copy of the setting: switching it on must reach the stored preference and
    // be read back from there.
    rules[1].setEnabled(true);
    EXPECT_TRUE(ZREnginePreferences::sendAnonymousStatistics.get());
    EXPECT_TRUE(rules[1].isEnabled());

    // A second call changes nothing, the privacy rules included.
    PTPrivacyPoliciesProvider::setPrivacyPolicies({ PTPrivacyPolicyRule::analyticsRule() });
    // Remembered to show that the second setup keeps the same window. The rules were cut to one
    // just before, so a count of 1 afterwards shows that they were not installed again.
    ZRPreferencePanesWindowController* before = ZRPreferencePanesWindowController::shared();
    ZRAppDelegate delegate(emptyRoots());
    delegate.setupPreferences();
    EXPECT_EQ(ZRPreferencePanesWindowController::shared(), before);
    EXPECT_EQ(PTPrivacyPoliciesProvider::privacyPolicies().size(), 1);
}

TEST_F(DelegateLaunch, EverySettingsPaneShowsWhatItHoldsOrWillHold)
{
    // Starts from no settings window, so the panes come from the setup call below.
    ZRPreferencePanesWindowController::destroySharedController();
    ZRAppDelegate delegate(emptyRoots());
    delegate.setupPreferences();
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::shared();
    window->showWindow();
    for (ZRPreferencePaneViewController* pane : window->panes()) {
        // Selecting may be what builds a pane's content, so each is selected and its events
        // processed before it is judged.
        ASSERT_TRUE(window->selectPane(pane->paneIdentifier())) << pane->paneName().toStdString();
        QCoreApplication::processEvents();
        // A pane of its own has a layout with controls; a stand-in shows its one line.
        const bool hasContent = pane->layout() && pane->layout()->count() > 0;
        EXPECT_TRUE(hasContent) << pane->paneName().toStdString() << " is an empty page";
        if (!pane->shownStandInText().isEmpty()) {
            EXPECT_FALSE(pane->shownStandInText().contains(QLatin1Char('\n'))) << "one line";
        }
    }
    window->close();
}

// The Appearance pane's taskbar box moves the running application in and out of the tray-only mode.
TEST_F(DelegateLaunch, TheTaskbarSettingChangesTheRunningApplicationAtOnce)
{
    // Uses the fixture's own delegate, which the lines below reach through a pointer.
    makeDelegate();
    delegate->launch();
    ASSERT_EQ(delegate->activationPolicy(), ZRAppDelegate::ActivationPolicy::Regular);
    ZRPreferencePanesWindowController* settings = ZRPreferencePanesWindowController::shared();
    ASSERT_TRUE(settings->selectPane(QStringLiteral("ZRAppearancePreferencesViewController")));
    settings->showWindow();
    auto* taskbar = settings->currentPane()->findChild<QCheckBox*>(QStringLiteral("_showIconInDockButton"));
    // The box is found by its object name; a renamed box gives null, and the click below would
    // then crash.
    ASSERT_NE(taskbar, nullptr);

    taskbar->click();
    EXPECT_EQ(delegate->activationPolicy(), ZRAppDelegate::ActivationPolicy::Accessory);
    // A tool window normally gets no taskbar entry, so the flag stands for leaving the taskbar.
    EXPECT_TRUE(delegate->mainWindow()->windowFlags().testFlag(Qt::Tool)) << "out of the taskbar";
    // Changing window flags in Qt hides a widget until it is shown again, so visibility is checked
    // after the switch in each direction.
    EXPECT_TRUE(delegate->mainWindow()->isVisible()) << "an open window stays open";
    taskbar->click();
    EXPECT_EQ(delegate->activationPolicy(), ZRAppDelegate::ActivationPolicy::Regular);
    EXPECT_FALSE(delegate->mainWindow()->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
}
