/*
 * Ties the tray icon's life to the user's setting and the presence of a tray, and passes clicks on
 * to the popover. The item view lives as long as this object, while updateVisibility throws the
 * icon away and makes a new one on each call that ends with an icon. The view holds a plain
 * pointer to that icon, so it has to be detached before the icon goes.
 */
#include "ui/status_bar_item/ZRStatusBarItem.h"

#include "ZRApplicationPreferences.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/status_bar_item/ZRStatusBarItemPopover.h"
#include "ui/status_bar_item/ZRStatusBarItemView.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLog.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

ZRStatusBarItem& ZRStatusBarItem::shared()
{
    // A control of another type that is already installed fails the cast and is replaced below.
    // The reference taken before the move stays good, because moving the unique_ptr does not move
    // the object.
    if (auto* installed = dynamic_cast<ZRStatusBarItem*>(&ZRMenuBarItemControl::shared()))
        return *installed;
    auto item = std::make_unique<ZRStatusBarItem>();
    ZRStatusBarItem& result = *item;
    ZRMenuBarItemControl::setShared(std::move(item));
    return result;
}

ZRStatusBarItem::ZRStatusBarItem(TrayAvailability trayAvailability, QObject* parent)
    : ZRStatusBarItem(ZRProgressManager::shared(), ZRDownloadsController::shared(), std::move(trayAvailability), parent)
{
}

ZRStatusBarItem::ZRStatusBarItem(ZRProgressManager& hub, ZRDownloadsController& controller, TrayAvailability trayAvailability,
    QObject* parent)
    : QObject(parent)
    , m_itemView(std::make_unique<ZRStatusBarItemView>(hub, controller))
    , m_trayAvailability(std::move(trayAvailability))
{
    // Calling an empty std::function throws, so a missing test is replaced by Qt's own.
    if (!m_trayAvailability)
        m_trayAvailability = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // A popover left open behind another application's window would hide what the user went to.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Inactive, hidden and suspended all count as having left the application.
        if (state != Qt::ApplicationActive)
            hide();
    });
}

ZRStatusBarItem::~ZRStatusBarItem()
{
    // Members are destroyed in reverse order, the icon before the view, so the view must let go of
    // the icon first.
    m_itemView->setStatusItem(nullptr);
}

void ZRStatusBarItem::setActions(ZRStatusBarItemPopoverContentViewController::Actions actions)
{
    m_itemView->setActions(std::move(actions));
}

bool ZRStatusBarItem::canBeShown() const { return m_trayAvailability(); }

void ZRStatusBarItem::setNeedsDisplay() { m_itemView->setNeedsDisplay(); }

void ZRStatusBarItem::updateVisibility()
{
    const bool wanted = ZRApplicationPreferences::showTrovikInMenuBar.get();
    // Detach, then destroy: in the other order the view would briefly point at a deleted icon.
    m_itemView->setStatusItem(nullptr);
    m_statusBarItem.reset();
    if (!wanted)
        return;
    if (!canBeShown()) {
        // The tray is asked for on each call with the setting on, but its absence is logged once
        // per object.
        if (!m_saidNoTray)
            ZRLog(QStringLiteral("The desktop shows no tray (no StatusNotifierWatcher on the session bus); "
                                 "the tray icon stays hidden and the main window stays in the taskbar"));
        m_saidNoTray = true;
        return;
    }
    // A fresh icon each time, showing the same view, as after the setting was turned on again.
    auto item = std::make_unique<QSystemTrayIcon>();
    // QSystemTrayIcon does not take ownership of its menu, so the content's menu outlives the icon
    // and can be given to the next one.
    item->setContextMenu(m_itemView->contentViewController().menu());
    connect(item.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A plain click arrives as Trigger; other reasons, such as the right click that opens the
        // context menu, must not toggle the popover.
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    m_statusBarItem = std::move(item);
    m_itemView->setStatusItem(m_statusBarItem.get());
    m_statusBarItem->show();
}

bool ZRStatusBarItem::isPopoverShown() const { return m_itemView->popover().isShown(); }

void ZRStatusBarItem::togglePopover() { m_itemView->togglePopover(); }

void ZRStatusBarItem::hide()
{
    if (isPopoverShown())
        m_itemView->popover().close();
}
