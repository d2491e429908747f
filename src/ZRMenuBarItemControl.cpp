/*
 * Holds the process's one tray-item control and starts with one that does nothing, so callers need
 * no null check. It also turns the tray setting on when the taskbar and tray icons are both
 * switched off.
 */
#include "ZRMenuBarItemControl.h"

#include "ZRApplicationPreferences.h"

#include "Platform/SharedInstance.h"
#include "ZRCore/ZRPreferences.h"

namespace {
class NoMenuBarItem : public ZRMenuBarItemControl {
public:
    void updateVisibility() override {}
    bool isPopoverShown() const override { return false; }
    void togglePopover() override {}
};

// The tray item owns widgets, so it must go with the application object, not after it.
using Slot = Platform::SharedInstance<ZRMenuBarItemControl, NoMenuBarItem>;
} // namespace

ZRMenuBarItemControl& ZRMenuBarItemControl::shared() { return Slot::get(); }

bool ZRMenuBarItemControl::isInstalled() { return dynamic_cast<NoMenuBarItem*>(&Slot::get()) == nullptr; }

// Null puts the do-nothing control back, so shared() keeps something to return.
void ZRMenuBarItemControl::setShared(std::unique_ptr<ZRMenuBarItemControl> control)
{
    Slot::set(control ? std::move(control) : std::make_unique<NoMenuBarItem>());
}

bool ZRMenuBarItemControl::keepTaskbarOrTrayIconShown()
{
    if (ZRApplicationPreferences::showIconInDock() || ZRApplicationPreferences::showTrovikInMenuBar.get())
        return false;
    // The setting is written first because updateVisibility() goes by it.
    ZRPreferences::shared().perform([] {
        ZRApplicationPreferences::showTrovikInMenuBar.set(true);
        shared().updateVisibility();
    });
    return true;
}
