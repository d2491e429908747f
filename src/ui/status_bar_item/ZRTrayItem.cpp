/*
 * Keeps a system tray icon and its tooltip in step with the overall download progress and gives it
 * a context menu. Progress callbacks store the value, and redraw() hands the new picture and text
 * to the icon. The menu is emptied and refilled whenever it is about to open, from the menu the
 * dockMenu action makes plus two entries of its own, and a plain click goes to togglePopover().
 */
#include "ZRTrayItem.h"

#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/main_window/ZRTrovikDockProgress.h"
#include "ui/status_bar_item/ZRTrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

ZRTrayItem::ZRTrayItem(Actions actions)
    : m_actions(std::move(actions))
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>())
{
    redraw();
    m_icon->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &ZRTrayItem::rebuildMenu);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    rebuildMenu();
    // Registered last, because a progress callback redraws through m_icon, which must exist by
    // then.
    ZRProgressManager::shared().addOverallProgressObserver(this);
}

ZRTrayItem::~ZRTrayItem() { ZRProgressManager::shared().removeOverallProgressObserver(this); }

void ZRTrayItem::overallProgressDidChange(double progress)
{
    m_progress = progress;
    redraw();
}

void ZRTrayItem::redraw()
{
    const bool flag = ZRTrovikDockProgress::trovikDockIconProgress().showFlag;
    m_icon->setIcon(ZRTrayIcon::icon(m_progress, QApplication::palette().color(QPalette::WindowText), flag));
    m_icon->setToolTip(ZRTrayIcon::toolTip(m_progress));
}

QIcon ZRTrayItem::icon() const { return m_icon->icon(); }

QString ZRTrayItem::toolTip() const { return m_icon->toolTip(); }

void ZRTrayItem::rebuildMenu()
{
    m_menu->clear();
    const std::unique_ptr<QMenu> items(m_actions.dockMenu ? m_actions.dockMenu() : nullptr);
    if (!items)
        return;
    for (QAction* action : items->actions()) {
        // Moved to m_menu, so the actions outlive the temporary menu that is deleted on return,
        // and the next clear() can delete them.
        action->setParent(m_menu.get());
        m_menu->addAction(action);
    }
    m_menu->addSeparator();
    m_menu->addAction(Localized("Show Trovik"), this, [this] {
        if (m_actions.showMainWindow)
            m_actions.showMainWindow();
    });
    m_menu->addAction(Localized("Quit Trovik"), this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
}

void ZRTrayItem::updateVisibility()
{
    // Redrawn first, so an icon that becomes visible already has the current flag setting and text
    // colour.
    redraw();
    m_icon->setVisible(ZRApplicationPreferences::showTrovikInMenuBar.get() && QSystemTrayIcon::isSystemTrayAvailable());
}

bool ZRTrayItem::isVisible() const { return m_icon->isVisible(); }

bool ZRTrayItem::canBeShown() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void ZRTrayItem::togglePopover()
{
    // No popover yet: a click on the item brings the queue forward.
    if (m_actions.showMainWindow)
        m_actions.showMainWindow();
}
