#pragma once

#include "ZRMenuBarItemControl.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class ZRAppDelegate;

// The tray item: the application's icon in the desktop's tray with the Dock menu's items,
// rebuilt each time it opens, and a click that brings the main window forward.
class ZRTrayItem : public QObject, public ZRMenuBarItemControl {
    Q_OBJECT
public:
    explicit ZRTrayItem(ZRAppDelegate* delegate);
    ~ZRTrayItem() override;

    void updateVisibility() override;
    bool isPopoverShown() const override { return false; }
    void togglePopover() override;
    bool canBeShown() const override;

    bool isVisible() const;
    // The menu as it stands now; rebuilt before every opening.
    QMenu* menu() const { return m_menu.get(); }
    void rebuildMenu();

private:
    QPointer<ZRAppDelegate> m_delegate;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
