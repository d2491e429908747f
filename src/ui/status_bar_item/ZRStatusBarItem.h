#pragma once

#include "ZRMenuBarItemControl.h"
#include "ui/status_bar_item/ZRStatusBarItemPopoverContentViewController.h"

#include <QObject>
#include <functional>
#include <memory>

class QSystemTrayIcon;
class ZRDownloadsController;
class ZRProgressManager;
class ZRStatusBarItemView;

// The owner of the tray item: shows a tray icon for the item's view while "ZRShowTrovikInMenuBar"
// is on and the desktop has a tray, opens the popover on a click and the popover's action menu
// on a right click, and closes the popover when the application goes to the background.
class ZRStatusBarItem : public QObject, public ZRMenuBarItemControl {
    Q_OBJECT
public:
    // Whether the desktop has a tray (a StatusNotifierWatcher on the session bus or an XEmbed tray).
    using TrayAvailability = std::function<bool()>;

    // The installed owner, made and installed as the delegate's tray item on first use.
    static ZRStatusBarItem& shared();

    explicit ZRStatusBarItem(TrayAvailability trayAvailability = {}, QObject* parent = nullptr);
    ZRStatusBarItem(ZRProgressManager& hub, ZRDownloadsController& controller, TrayAvailability trayAvailability = {},
        QObject* parent = nullptr);
    ~ZRStatusBarItem() override;

    void setActions(ZRStatusBarItemPopoverContentViewController::Actions actions);

    // Creates a fresh tray icon for the view while the setting is on, removes it while it is off.
    void updateVisibility() override;
    bool isPopoverShown() const override;
    void togglePopover() override;
    bool canBeShown() const override;
    void setNeedsDisplay() override;

    ZRStatusBarItemView& itemView() const { return *m_itemView; }
    // The tray icon while the item is shown; none otherwise.
    QSystemTrayIcon* statusBarItem() const { return m_statusBarItem.get(); }

    // Closes the popover when it is shown.
    void hide();

private:
    std::unique_ptr<ZRStatusBarItemView> m_itemView;
    std::unique_ptr<QSystemTrayIcon> m_statusBarItem;
    TrayAvailability m_trayAvailability;
    bool m_saidNoTray = false;
};
