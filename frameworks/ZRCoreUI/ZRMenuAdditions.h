#pragma once

#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace ZRMenuAdditions {

// Appends an item with a system symbol as image; without an action the item only holds
// a submenu or a title. The menu owns the item.
QAction* addItem(QMenu* menu, const QString& title, std::function<void()> action, const QString& systemImageName);

} // namespace ZRMenuAdditions
