#pragma once

#include "ZRMenuBarItemControl.h"
#include "ui/main_window/ZROverallProgressObserver.h"

#include <QObject>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// The tray item: its glyph in the desktop's tray, showing the overall progress while downloads
// run, with the tray menu's items, rebuilt each time it opens, and a click that brings the main
// window forward.
class ZRTrayItem : public QObject, public ZRMenuBarItemControl, public ZROverallProgressObserver {
    Q_OBJECT
public:
    // What the item's menu and click do; the application delegate hands them over at launch.
    struct Actions {
        // A new menu of the Dock menu's items, owned by the caller; null adds none.
        std::function<QMenu*()> dockMenu;
        std::function<void()> showMainWindow;
        std::function<void()> quit;
    };

    explicit ZRTrayItem(Actions actions = {});
    ~ZRTrayItem() override;

    void updateVisibility() override;
    bool isPopoverShown() const override { return false; }
    void togglePopover() override;
    bool canBeShown() const override;

    bool isVisible() const;
    QIcon icon() const;
    QString toolTip() const;

    void overallProgressDidChange(double progress) override;
    // The menu as it stands now; rebuilt before every opening.
    QMenu* menu() const { return m_menu.get(); }
    void rebuildMenu();

private:
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    double m_progress = 0;

    void redraw();
};
