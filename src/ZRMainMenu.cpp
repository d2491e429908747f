/*
 * Describes the menu bar as a table of titles, shortcuts, actions and conditions and turns it into
 * Qt menus. rebuild() discards the previous bar, creates an empty one and has addMenu() fill it
 * from menus() and buildTypeMenus(), with the settings menu placed among them. The conditions read
 * the queue and the delegate at the moment they are asked, so queue changes need no rebuild. The
 * delegate owns this object through the QObject tree, while the bar passes to the main window once
 * installed there.
 */
#include "ZRMainMenu.h"

#include "Platform/Workspace.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRAppDelegate.h"
#include "ZRCore/ZRAppSetup.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"
#include "ZRSettingsMenu.h"
#include "ZRWindowOpeners.h"
#include "ZRCore/HelpBookManager.h"
#include "ui/main_window/ZRMainWindow.h"
#include "ui/util/ZROpenURLsController.h"

#include <QMenu>
#include <QMenuBar>

namespace {
ZRDownloadsController& queue() { return ZRDownloadsController::shared(); }

ZRMainMenu::Entry separator() { return {}; }

// The check runs on each call, so an opener registered after the bar was built still enables its
// item.
std::function<bool()> opens(ZRWindowOpeners::Window window)
{
    return [window] { return ZRWindowOpeners::hasOpener(window); };
}
} // namespace

// The object is found again through the delegate's child list, so no separate pointer has to be
// kept; the constructor makes the delegate its parent, which also deletes it.
ZRMainMenu& ZRMainMenu::of(ZRAppDelegate& delegate)
{
    if (auto* existing = delegate.findChild<ZRMainMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ZRMainMenu(delegate);
}

ZRMainMenu::ZRMainMenu(ZRAppDelegate& delegate)
    : QObject(&delegate)
    , m_delegate(delegate)
    , m_settingsMenu(new ZRSettingsMenu(this))
{
}

ZRMainMenu::~ZRMainMenu()
{
    // A bar on the main window belongs to the window.
    if (m_menuBar && !m_menuBar->parent())
        delete m_menuBar;
}

// Clear Finished Downloads needs more finished than failed downloaders: with 5 finished and 2
// failed it is enabled, with 2 and 2 it is not. Clear Inactive Downloads likewise needs more
// downloaders than running ones. Delayed Start also stays off while a delayed start is pending.
QList<ZRMainMenu::Menu> ZRMainMenu::menus()
{
    ZRAppDelegate* d = &m_delegate;
    ZRMainMenu* self = this;
    return {
        { Localized("Trovik"),
            { { Localized("About Trovik"), {}, [d] { d->showAboutWindow(); } },
                { Localized("Check for Updates..."), {}, [d] { d->checkForUpdates(true); } },
                separator(),
                { Localized("Settings..."), QKeySequence::Preferences, [d] { d->showPreferences(); } },
                separator(),
                { Localized("Quit Trovik"), QKeySequence::Quit, [d] { d->terminate(); } } } },
        { Localized("File"),
            { { Localized("Open URLs..."), QKeySequence::Open, [self] {
                   // openURLsController() can give null without a main window, so the pointer is
                   // tested even though the item's condition asks for that window.
                   if (ZROpenURLsController* sheet = self->openURLsController())
                       sheet->runOpenPanel();
               },
                  [d] { return d->mainWindow() != nullptr; } },
                { Localized("Add From Clipboard..."), QKeySequence(QStringLiteral("Ctrl+Shift+V")), [d] { d->addFromPasteboard(); } },
                { Localized("Import From File..."), QKeySequence(QStringLiteral("Ctrl+I")), [d] { d->importFromFile(); } },
                { Localized("Import From Reading List..."), {}, [d] { d->importLinksFromSafariReadingList(); } },
                separator(),
                { Localized("User-Guided Extraction..."), QKeySequence(QStringLiteral("Ctrl+U")), [d] { d->startUserGuidedExtraction(); } },
                { Localized("Show Login Browser..."), QKeySequence(QStringLiteral("Ctrl+L")), [d] { d->showLoginDialogForURL(); } },
                { Localized("Search..."), QKeySequence(QStringLiteral("Ctrl+F")), [d] { d->search(); } } } },
        { Localized("Downloads"),
            { { Localized("Start"), QKeySequence(QStringLiteral("Ctrl+R")), [d] { d->start(); },
                  [] { return queue().numberOfWaitingDownloaders() > 0; } },
                { Localized("Pause All"), QKeySequence(QStringLiteral("Ctrl+P")), [d] { d->pauseAllDownloaders(); },
                    [] { return queue().numberOfActiveDownloaders() > 0; } },
                { Localized("Delayed Start..."), {}, [d] { d->delayedStart(); },
                    [d] { return !d->isDelayedStartPending() && queue().numberOfWaitingDownloaders() > 0; } },
                { Localized("Retry All"), QKeySequence(QStringLiteral("Ctrl+Shift+R")), [d] { d->retryAll(); },
                    [] { return queue().numberOfFailedDownloaders() > 0; } },
                separator(),
                { Localized("Clear Finished Downloads"), QKeySequence(QStringLiteral("Ctrl+K")), [d] { d->clearFinishedDownloads(); },
                    [] { return queue().numberOfFinishedDownloaders() > queue().numberOfFailedDownloaders(); } },
                { Localized("Clear Inactive Downloads..."), QKeySequence(QStringLiteral("Ctrl+Shift+K")), [d] { d->clearInactiveDownloads(); },
                    [] { return queue().numberOfDownloaders() > queue().numberOfRunningDownloaders(); } } } },
        { Localized("Window"),
            { { Localized("Main Window"), QKeySequence(QStringLiteral("Ctrl+1")), [d] { d->showMainWindow(); } },
                { Localized("History"), QKeySequence(QStringLiteral("Ctrl+Y")),
                    [] { ZRWindowOpeners::open(ZRWindowOpeners::Window::History); }, opens(ZRWindowOpeners::Window::History) },
                { Localized("Custom Integrations Console"), QKeySequence(QStringLiteral("Ctrl+Alt+C")), [d] { d->showCustomIntegrationsConsole(); },
                    opens(ZRWindowOpeners::Window::CustomIntegrationsConsole) } } },
        { Localized("Help"),
            { { Localized("Trovik Help"), QKeySequence::HelpContents,
                  [] { HelpBookManager::shared().openPage(QStringLiteral("index"), QStringLiteral("html")); } },
                { Localized("Quick Start..."), {}, [d] { d->showQuickStart(); } },
                { Localized("Release Notes"), {}, [d] { d->showReleaseNotes(); } },
                { Localized("License Agreement"), {}, [d] { d->openEULA(); } },
                { Localized("Trovik on Facebook"), {}, [d] { d->openFBSite(); } },
                separator(),
                { Localized("Support..."), {}, [d] { d->showSupport(); } } } },
    };
}

// The two checks are independent, so a beta build in debug mode gets both menus, Debug first.
QList<ZRMainMenu::Menu> ZRMainMenu::buildTypeMenus()
{
    QList<Menu> extra;
    if (ZRAppSetup::isRunningInDebugMode())
        extra.append({ Localized("Debug"),
            { { Localized("Enable Debug Logging"), {}, [] { ZRDebugLog::setLoggingEnabled(!ZRDebugLog::isLoggingEnabled()); } },
                { Localized("Debug Downloader..."), {}, [this] { m_delegate.debugDownloader(); } } } });
    if (ZRAppSetup::isBetaBuild()) {
        ZRAppDelegate* d = &m_delegate;
        extra.append({ Localized("Beta"),
            { { Localized("Report a Beta Problem..."), {}, [d] { d->showSupport(); } },
                { Localized("Beta Release Notes"), {}, [d] { d->showReleaseNotes(); } } } });
    }
    return extra;
}

// Adds to the current m_menuBar, so rebuild() has to create the bar first.
QMenu* ZRMainMenu::addMenu(const Menu& description)
{
    QMenu* menu = m_menuBar->addMenu(description.title);
    // The list is copied into both menu handlers below. Its bare item pointers stay valid there
    // because the menu that sends the signals owns the items.
    QList<std::pair<QAction*, std::function<bool()>>> gated;
    for (const Entry& entry : description.entries) {
        if (entry.title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(entry.title);
        item->setShortcut(entry.shortcut);
        if (entry.tag)
            ZRSettingsMenu::setTag(item, *entry.tag);
        // The condition is read again when the item acts, so a shortcut pressed while the menu
        // is closed does only what the open menu would allow.
        connect(item, &QAction::triggered, this, [isEnabled = entry.isEnabled, action = entry.action] {
            if (!isEnabled || isEnabled())
                action();
        });
        if (entry.isEnabled)
            gated.append({ item, entry.isEnabled });
    }
    // An open menu shows which items apply now; a closed one leaves every shortcut live.
    connect(menu, &QMenu::aboutToShow, this, [gated] {
        for (const auto& [item, isEnabled] : gated)
            item->setEnabled(isEnabled());
    });
    // Qt ignores the shortcut of a disabled action. Opening Downloads with nothing active disables
    // Pause All, and without this its shortcut would stay dead after downloads began.
    connect(menu, &QMenu::aboutToHide, this, [gated] {
        for (const auto& [item, isEnabled] : gated)
            item->setEnabled(true);
    });
    return menu;
}

void ZRMainMenu::rebuild()
{
    // An unparented bar belongs to this object and can go at once. An installed one is deleted
    // from the event loop, so a rebuild started by one of its own items does not destroy that item
    // while its handler runs.
    if (m_menuBar && !m_menuBar->parent())
        delete m_menuBar;
    else if (m_menuBar)
        m_menuBar->deleteLater();
    m_menuBar = new QMenuBar;
    for (const Menu& menu : menus()) {
        addMenu(menu);
        // Menu titles are already localized, so the comparison needs the localized title too.
        if (menu.title == Localized("Downloads"))
            m_menuBar->addMenu(m_settingsMenu->menu());
    }
    m_internalMenuItem = addMenu({ Localized("Internal"),
                                     { { Localized("Show Data Folder"), {}, [] {
                                            Platform::Workspace::shared().open(QUrl::fromLocalFile(ZRStandardLocations::dataDirectory()));
                                        } } } })
                             ->menuAction();
    for (const Menu& menu : buildTypeMenus())
        addMenu(menu);
    // Only the action leaves the bar; the menu still exists, so internalMenuItem() stays non-null
    // and the item can be put back.
    if (!ZRAppSetup::isRunningInDebugMode())
        m_menuBar->removeAction(m_internalMenuItem);
    // setMenuBar() makes the window the bar's owner. Without a window the bar stays unparented,
    // and the next rebuild or the destructor deletes it.
    if (ZRMainWindow* window = m_delegate.mainWindow())
        window->setMenuBar(m_menuBar);
}

// Expects the localized title. The Internal menu is not found outside debug mode, since its action
// has been taken off the bar.
QMenu* ZRMainMenu::menu(const QString& title) const
{
    if (!m_menuBar)
        return nullptr;
    for (QAction* item : m_menuBar->actions())
        if (item->menu() && item->text() == title)
            return item->menu();
    return nullptr;
}

ZROpenURLsController* ZRMainMenu::openURLsController()
{
    // If the controller is destroyed elsewhere, its QPointer turns null and the next call makes a
    // new one.
    if (!m_openURLsController && m_delegate.mainWindow()) {
        m_openURLsController = new ZROpenURLsController(m_delegate.mainWindow(), this);
        m_openURLsController->setImportFromFileHandler([this] { m_delegate.importFromFile(); });
    }
    return m_openURLsController;
}
