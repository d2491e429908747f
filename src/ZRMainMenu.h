#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QMenu;
class ZRAppDelegate;
class ZROpenURLsController;
class ZRSettingsMenu;

// The application's menu bar, built from a table of items, held by the delegate. Each menu
// shows its items' enabled states from the queue while it is open; every item checks its
// condition again when it acts, from the menu or by its shortcut.
class ZRMainMenu : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString title;                    // empty: a separator
        QKeySequence shortcut = {};
        std::function<void()> action = {};
        std::function<bool()> isEnabled = {};  // empty: always enabled
        std::optional<int> tag = std::nullopt;
    };
    struct Menu {
        QString title;
        QList<Entry> entries;
    };

    // The delegate's main menu, made on first use.
    static ZRMainMenu& of(ZRAppDelegate& delegate);
    ~ZRMainMenu() override;

    // Builds the menu bar again: the debug and beta menus only in those builds, the internal
    // menu only in debug mode. Installed on the delegate's main window when it has one.
    void rebuild();

    QMenuBar* menuBar() const { return m_menuBar; }
    ZRSettingsMenu& settingsMenu() const { return *m_settingsMenu; }
    QAction* internalMenuItem() const { return m_internalMenuItem; }
    // The top-level menu with this title, or null.
    QMenu* menu(const QString& title) const;

    // The Open URLs sheet on the main window, made on first use; null without a main window.
    ZROpenURLsController* openURLsController();

private:
    explicit ZRMainMenu(ZRAppDelegate& delegate);
    QList<Menu> menus();
    QList<Menu> buildTypeMenus();
    QMenu* addMenu(const Menu& menu);

    ZRAppDelegate& m_delegate;
    ZRSettingsMenu* m_settingsMenu = nullptr;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QAction> m_internalMenuItem;
    QPointer<ZROpenURLsController> m_openURLsController;
};
