/*
 * Offers a short list of commands both as a menu and as named launcher actions. One table drives
 * the two, so an entry added there appears in the menu and can be run by its identifier.
 */
#include "ZRAppDelegate.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRMenuItem.h"
#include "ZRMainMenu.h"
#include "ui/util/ZRDragOperationProcessor.h"
#include "ui/util/ZROpenURLsController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {
struct DockMenuItem {
    const char* identifier; // the launcher action's name
    const char* title;
    void (ZRAppDelegate::*action)();
};

// Titles are only marked for translation here; Localized() looks them up when the menu is built.
const DockMenuItem dockMenuItems[] = {
    { "add-from-pasteboard", QT_TRANSLATE_NOOP("Trovik", "Add From Clipboard..."), &ZRAppDelegate::addFromPasteboard },
    { "user-guided-extraction", QT_TRANSLATE_NOOP("Trovik", "User-Guided Extraction..."), &ZRAppDelegate::startUserGuidedExtraction },
    { "login-browser", QT_TRANSLATE_NOOP("Trovik", "Show Login Browser..."), &ZRAppDelegate::showLoginDialogForURL },
};
} // namespace

QMenu* ZRAppDelegate::applicationDockMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The member pointer is captured by value, since the loop's item reference ends with each
    // pass.
    for (const DockMenuItem& item : dockMenuItems)
        menu->addAction(new ZRMenuItem(Localized(item.title), QString(), [this, action = item.action] { (this->*action)(); }, menu));
    return menu;
}

bool ZRAppDelegate::performDockMenuAction(const QString& identifier)
{
    for (const DockMenuItem& item : dockMenuItems) {
        if (identifier == QLatin1String(item.identifier)) {
            (this->*item.action)();
            return true;
        }
    }
    // False means an unknown identifier; true says only that the command was called, not that it
    // achieved something.
    return false;
}

void ZRAppDelegate::addFromPasteboard()
{
    if (ZRDragOperationProcessor().handlePasteboardContent(QGuiApplication::clipboard()->mimeData()))
        return;
    // Nothing usable: let the user type the links instead.
    showMainWindow();
    // The sheet may be missing, in which case the main window has still been brought forward.
    if (ZROpenURLsController* sheet = ZRMainMenu::of(*this).openURLsController())
        sheet->runOpenPanel();
}
