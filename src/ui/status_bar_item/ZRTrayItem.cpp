#include "ZRTrayItem.h"

#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

ZRTrayItem::ZRTrayItem(Actions actions)
    : m_actions(std::move(actions))
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>(QApplication::windowIcon()))
{
    m_icon->setToolTip(QStringLiteral("Trovik"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &ZRTrayItem::rebuildMenu);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    rebuildMenu();
}

ZRTrayItem::~ZRTrayItem() = default;

void ZRTrayItem::rebuildMenu()
{
    m_menu->clear();
    const std::unique_ptr<QMenu> items(m_actions.dockMenu ? m_actions.dockMenu() : nullptr);
    if (!items)
        return;
    for (QAction* action : items->actions()) {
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
    m_icon->setIcon(QApplication::windowIcon());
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
