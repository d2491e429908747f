#pragma once

#include <memory>

// The delegate's hold on the menu-bar (tray) item: showing it when the settings ask for it and
// toggling its popover on reopen. The tray item installs itself here when it comes up.
class ZRMenuBarItemControl {
public:
    virtual ~ZRMenuBarItemControl() = default;

    // Shows or hides the item as "ZRShowTrovikInMenuBar" says.
    virtual void updateVisibility() = 0;
    virtual bool isPopoverShown() const = 0;
    virtual void togglePopover() = 0;
    // False where the desktop has no tray to show the item in.
    virtual bool canBeShown() const { return true; }

    // A control that does nothing until the tray item installs a real one.
    static ZRMenuBarItemControl& shared();
    static void setShared(std::unique_ptr<ZRMenuBarItemControl> control);
    // False while only the do-nothing control is in place.
    static bool isInstalled();
};
