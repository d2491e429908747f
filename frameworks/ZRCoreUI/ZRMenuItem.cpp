/*
 * Builds an action with a system image and connects the handler only if there is one, since
 * calling an empty std::function throws.
 */
#include "ZRCoreUI/ZRMenuItem.h"

#include "ZRCoreUI/ZRSystemImage.h"

ZRMenuItem::ZRMenuItem(const QString& title, const QString& systemImageName, std::function<void()> actionHandler, QObject* parent)
    : QAction(ZRSystemImage::icon(systemImageName), title, parent)
{
    if (actionHandler)
        connect(this, &QAction::triggered, this, [handler = std::move(actionHandler)] { handler(); });
}
