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
    // Draws the shown icon again, as after the flag setting changed.
    virtual void setNeedsDisplay() {}

    // A control that does nothing until the tray item installs a real one.
    static ZRMenuBarItemControl& shared();
    static void setShared(std::unique_ptr<ZRMenuBarItemControl> control);
    // False while only the do-nothing control is in place.
    static bool isInstalled();

    // The taskbar icon and the tray icon are never both hidden: with both settings off, turns
    // "ZRShowTrovikInMenuBar" on and shows the tray icon, in one transaction. True when it had to;
    // launch and the Appearance pane call it after the taskbar setting changed.
    static bool keepTaskbarOrTrayIconShown();
};
