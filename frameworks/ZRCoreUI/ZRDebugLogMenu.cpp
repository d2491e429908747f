/*
 * Builds a menu with one checkable action that mirrors the debug-log setting: toggling writes the
 * setting, and opening the menu reads it back.
 */
#include "ZRCoreUI/ZRDebugLogMenu.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QMenu>

namespace ZRDebugLogMenu {

QMenu* createDebugMenu(QWidget* parent)
{
    auto* menu = new QMenu(Localized("Debug"), parent);
    QAction* logging = menu->addAction(Localized("Enable Debug Logging"));
    logging->setCheckable(true);
    QObject::connect(logging, &QAction::toggled, menu, [](bool on) { ZRDebugLog::setLoggingEnabled(on); });
    QObject::connect(menu, &QMenu::aboutToShow, menu, [logging] {
        // Without the blocker, refreshing the check mark would emit toggled and write the setting
        // again.
        const QSignalBlocker quiet(logging);
        logging->setChecked(ZRDebugLog::isLoggingEnabled());
    });
    logging->setChecked(ZRDebugLog::isLoggingEnabled());
    return menu;
}

} // namespace ZRDebugLogMenu
