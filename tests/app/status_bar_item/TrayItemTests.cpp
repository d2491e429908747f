#include "ScriptedAlertPresenter.h"
#include "ZRAppDelegate.h"
#include "ZRApplicationPreferences.h"
#include "ZRMenuBarItemControl.h"
#include "ui/status_bar_item/ZRTrayItem.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {
QStringList titles(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            result.append(action->text());
    return result;
}
} // namespace

TEST(TrayItem, OffersTheDockMenuAndIsInstalledAtLaunch)
{
    ScriptedAlertPresenter::install();
    ZRAppDelegate delegate(SandboxMigration::Roots {});
    delegate.launch();
    ASSERT_TRUE(ZRMenuBarItemControl::isInstalled());
    auto* tray = dynamic_cast<ZRTrayItem*>(&ZRMenuBarItemControl::shared());
    ASSERT_NE(tray, nullptr);

    tray->rebuildMenu();
    EXPECT_EQ(titles(tray->menu()), (QStringList { "Add From Pasteboard...", "User-Guided Extraction...", "Show Login Browser...",
                                         "Show Trovik", "Quit Trovik" }));
    // Rebuilding never piles items up.
    tray->rebuildMenu();
    EXPECT_EQ(titles(tray->menu()).size(), 5);
}

TEST(TrayItem, StaysHiddenWhereTheDesktopHasNoTray)
{
    ZRTrayItem tray;
    ZRApplicationPreferences::showTrovikInMenuBar.set(true);
    tray.updateVisibility();
    // The offscreen platform has no tray; asking must not show a broken icon.
    EXPECT_FALSE(tray.isVisible());
}
