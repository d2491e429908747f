/*
 * Looks up the applications for a file on first opening and turns each into a menu item that
 * passes its entry to the callback.
 */
#include "PlomtideUI/PTOpenWithMenu.h"

#include "ZRCore/ZRLocalization.h"

#include <QIcon>

PTOpenWithMenu::PTOpenWithMenu(const QString& filePath, Chosen chosen, QWidget* parent)
    : QMenu(parent)
{
    // Reading every desktop entry waits until the submenu is really opened.
    connect(this, &QMenu::aboutToShow, this, [this, filePath, chosen] {
        // The list is built once per menu. The disabled "No Applications" item counts too, so an
        // empty result is not looked up again.
        if (!actions().isEmpty())
            return;
        const QList<Platform::DesktopEntry> applications = Platform::DesktopEntry::applicationsForFile(filePath);
        if (applications.isEmpty())
            addAction(Localized("No Applications"))->setEnabled(false);
        for (const Platform::DesktopEntry& application : applications) {
            QAction* item = addAction(QIcon::fromTheme(application.iconName), application.name);
            item->setData(application.path);
            // The entry is captured by value because the list it comes from ends with this
            // handler.
            connect(item, &QAction::triggered, this, [chosen, application] {
                if (chosen)
                    chosen(application);
            });
        }
    });
}
