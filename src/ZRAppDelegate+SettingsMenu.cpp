/*
 * Forwards the settings-menu and touch bar calls to the ZRSettingsMenu reached through
 * ZRMainMenu::of. The menu is looked up on each call, so no pointer to it is held here.
 */
#include "ZRAppDelegate.h"

#include "ZRMainMenu.h"
#include "ZRSettingsMenu.h"

void ZRAppDelegate::registerForSettingsMenuAndTouchBarUpdates() { ZRMainMenu::of(*this).settingsMenu().registerForUpdates(); }

void ZRAppDelegate::_updateSettingsMenuAndTouchBar() { ZRMainMenu::of(*this).settingsMenu().updateMenuAndTouchBar(); }

void ZRAppDelegate::_updateSettingsMenu() { ZRMainMenu::of(*this).settingsMenu().updateMenu(); }

void ZRAppDelegate::setPostprocessingOption(QAction* sender) { ZRMainMenu::of(*this).settingsMenu().setPostprocessingOption(sender); }

bool ZRAppDelegate::setPostprocessingOption(ZRPostprocessingPreference value)
{
    // The result is the settings menu's own and is passed on unchanged.
    return ZRMainMenu::of(*this).settingsMenu().setPostprocessingOption(value);
}

void ZRAppDelegate::setQualitySelectionPreference(QAction* sender) { ZRMainMenu::of(*this).settingsMenu().setQualitySelectionPreference(sender); }
