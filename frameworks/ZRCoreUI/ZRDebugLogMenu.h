#pragma once

class QMenu;
class QWidget;

// The debug-log submenu that debug builds add to their menus: switches debug logging on and
// off and shows whether it is on each time it opens.
namespace ZRDebugLogMenu {

QMenu* createDebugMenu(QWidget* parent = nullptr);

} // namespace ZRDebugLogMenu
