/*
 * Creates a ZRMenuItem with the menu as parent; QMenu::addAction() alone would not take ownership
 * of it.
 */
#include "ZRCoreUI/ZRMenuAdditions.h"

#include "ZRCoreUI/ZRMenuItem.h"

#include <QMenu>

namespace ZRMenuAdditions {

QAction* addItem(QMenu* menu, const QString& title, std::function<void()> action, const QString& systemImageName)
{
    auto* item = new ZRMenuItem(title, systemImageName, std::move(action), menu);
    menu->addAction(item);
    return item;
}

} // namespace ZRMenuAdditions
