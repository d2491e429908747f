/*
 * Builds the settings window's panes once and installs what depends on them. setupPreferences()
 * runs before each showing of the settings but does its work only until the shared controller
 * exists. On the way it installs the handler that moves the application between taskbar and tray,
 * sets the privacy rules and registers the opener of the integrations console. Two panes come in
 * two forms, chosen by system version.
 */
#include "ZRAppDelegate.h"

#include "ZRActivationPolicy.h"
#include "ui/main_window/ZRMainWindow.h"

#include "Platform/SystemVersion.h"
#include "PlomtideCore/PTPrivacyPoliciesProvider.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ZRWindowOpeners.h"
#include "ui/preferences/PTPrivacyPolicyPreferencesViewController.h"
#include "ui/preferences/PostprocessingSettingsPane.h"
#include "ui/preferences/ZRAdvancedPreferencesViewController.h"
#include "ui/preferences/ZRAppearancePreferencesViewController.h"
#include "ui/preferences/ZRBrowserExtensionsController.h"
#include "ui/preferences/ZRExperimentalFeaturesViewController.h"
#include "ui/preferences/ZRFilePreferencesViewController.h"
#include "ui/preferences/ZRGeneralPreferencesViewController.h"
#include "ui/preferences/ZRHistoryPreferencesViewController.h"
#include "ui/preferences/ZRNetworkPreferencesViewController.h"
#include "ui/preferences/ZRPostprocessingPreferencesViewController.h"
#include "ui/preferences/ZRSearchEnginesViewController.h"
#include "ui/preferences/ZRSubtitlesPreferencesViewController.h"
#include "ui/preferences/supported_sites/ZRSupportedSitesViewController.h"
#include "ui/preferences/ZRUpdatesViewController.h"
#include "ui/preferences/custom_integrations/CustomIntegrationsPreferencesController.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController+ConsoleViewController.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesViewController.h"

#include <QPointer>

namespace {
// Describes one privacy switch as text plus two callbacks, so its state is read from and written
// to the engine preferences directly and no copy is kept here.
PTPrivacyPolicyRule siteStatisticsRule()
{
    PTPrivacyPolicyRule rule;
    rule.title = Localized("Send Anonymous Site Statistics");
    rule.explanation = Localized("An anonymous statistic is maintained containting data about from which sites users download "
                                 "content. This allows us to put more focus on improving support for sites that are more "
                                 "commonly used by Trovik's user base. During the data collection no personal information is "
                                 "transmitted or stored.");
    rule.isEnabled = [] { return ZREnginePreferences::sendAnonymousStatistics.get(); };
    rule.setEnabled = [](bool enabled) {
        // The write runs inside perform() on the shared store, and the value is captured by copy.
        ZRPreferences::shared().perform([enabled] { ZREnginePreferences::sendAnonymousStatistics.set(enabled); });
    };
    // Leaves this rule out of the intro; it is still in the list given to the privacy provider.
    rule.showsInIntro = false;
    return rule;
}

ZRPreferencePaneViewController* postprocessingPane()
{
    // The limit is inclusive: 26 gets the first pane, 25 the second.
    if (Platform::SystemVersion::isAtLeast(26))
        return new PostprocessingSettingsPane;
    return new ZRPostprocessingPreferencesViewController;
}

// Has a side effect besides choosing a pane: it registers the console opener used by
// showCustomIntegrationsConsole(), so that command depends on setupPreferences() having run.
ZRPreferencePaneViewController* customIntegrationsPane()
{
    // The menus open the console whether or not the pane was ever shown.
    ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::CustomIntegrationsConsole,
        [] { ZRCustomIntegrationsPreferencesBaseViewController::ConsoleViewController::show(); });
    if (Platform::SystemVersion::isAtLeast(14))
        return new CustomIntegrationsPreferencesController;
    return new ZRCustomIntegrationsPreferencesViewController;
}
} // namespace

void ZRAppDelegate::setupPreferences()
{
    // The shared controller doubles as the "already done" mark. Without this return, each opening
    // of the settings would allocate a second set of panes and install the handler again.
    if (ZRPreferencePanesWindowController::shared())
        return;
    // Without its taskbar presence the main window leaves the taskbar and the application lives in the tray.
    ZRActivationPolicy::setHandler([self = QPointer<ZRAppDelegate>(this)](bool regular) {
        // The handler stays installed for the whole process, so it may be called after the
        // delegate is gone.
        if (!self)
            return;
        // Recorded before the window is looked at, so the policy is kept even when there is no
        // main window yet.
        self->m_activationPolicy = regular ? ActivationPolicy::Regular : ActivationPolicy::Accessory;
        ZRMainWindow* window = self->mainWindow();
        // Qt::Tool is the opposite of regular, so equality means the window already fits. With
        // regular false and the flag set, true == true returns; with regular true and the flag
        // set, true == false goes on and clears it.
        if (!window || window->windowFlags().testFlag(Qt::Tool) == !regular)
            return;
        // Qt hides a window when its flags change, so its visibility is noted first and restored
        // afterwards; a window that was hidden stays hidden.
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::Tool, !regular);
        if (visible)
            window->show();
    });
    // Set before the panes are constructed below, so the rules are in place when the privacy pane
    // is created.
    PTPrivacyPoliciesProvider::setPrivacyPolicies({ PTPrivacyPolicyRule::analyticsRule(), siteStatisticsRule() });
    // The settings window takes the panes.
    const QList<ZRPreferencePanesWindowController::Section> sections = {
        { new ZRGeneralPreferencesViewController, new ZRAppearancePreferencesViewController, new ZRFilePreferencesViewController,
            new ZRHistoryPreferencesViewController, new ZRBrowserExtensionsController },
        { postprocessingPane(), new ZRSubtitlesPreferencesViewController, new ZRNetworkPreferencesViewController },
        { new ZRSupportedSitesViewController, customIntegrationsPane(), new ZRSearchEnginesViewController,
            new PTPrivacyPolicyPreferencesViewController, new ZRAdvancedPreferencesViewController, new ZRUpdatesViewController,
            new ZRExperimentalFeaturesViewController },
    };
    // From here on shared() is no longer null, which turns later calls into an early return and
    // lets showPreferences() go on.
    ZRPreferencePanesWindowController::createSharedController(sections);
}
