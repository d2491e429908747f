/*
 * Checks the plain tray item: its menu after launch, its absence on a desktop without a tray, and
 * its picture and tooltip. The launch test goes through the application delegate and the shared
 * control, while the others build an item of their own and drive it directly.
 */
#include "ScriptedAlertPresenter.h"
#include "ZRAppDelegate.h"
#include "ZRApplicationPreferences.h"
#include "ZRMenuBarItemControl.h"
#include "ui/status_bar_item/ZRTrayIcon.h"
#include "ui/status_bar_item/ZRTrayItem.h"

#include <QIcon>
#include <QMenu>
#include <gtest/gtest.h>

namespace {
// Leaves separators out, so the expected lists and the count below cover only real entries.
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
    // The pointer form of the cast gives nullptr for another type of control, which the next line
    // reports instead of throwing.
    auto* tray = dynamic_cast<ZRTrayItem*>(&ZRMenuBarItemControl::shared());
    ASSERT_NE(tray, nullptr);

    tray->rebuildMenu();
    EXPECT_EQ(titles(tray->menu()), (QStringList { "Add From Clipboard...", "User-Guided Extraction...", "Show Login Browser...",
                                         "Show Trovik", "Quit Trovik" }));
    // Rebuilding never piles items up.
    tray->rebuildMenu();
    EXPECT_EQ(titles(tray->menu()).size(), 5);
}

TEST(TrayItem, StaysHiddenWhereTheDesktopHasNoTray)
{
    ZRTrayItem tray;
    // With the setting on, only the missing tray can keep the item hidden.
    ZRApplicationPreferences::showTrovikInMenuBar.set(true);
    tray.updateVisibility();
    // The offscreen platform has no tray; asking must not show a broken icon.
    EXPECT_FALSE(tray.isVisible());
}

TEST(TrayItem, DrawsItsGlyphAndTheOverallProgressWhileDownloadsRun)
{
    ZRTrayItem tray;
    EXPECT_FALSE(tray.icon().isNull()) << "a tray item without a picture is an invisible spot";
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Trovik"));
    // The baseline for all cases: 1.0 and 0.0 must bring back exactly this picture after a running
    // one.
    const QImage idle = tray.icon().pixmap(32).toImage();

    struct Case {
        double progress;
        QString toolTip;
        bool running;
    };
    // Percentages are cut, not rounded: 0.457 reads 45%.
    const Case cases[] = {
        { 0.457, QStringLiteral("Trovik – 45%"), true },
        { 0.999, QStringLiteral("Trovik – 99%"), true },
        { 1.0, QStringLiteral("Trovik"), false },
        { 0.0, QStringLiteral("Trovik"), false },
    };
    for (const Case& c : cases) {
        tray.overallProgressDidChange(c.progress);
        EXPECT_EQ(tray.toolTip(), c.toolTip) << c.progress;
        EXPECT_EQ(tray.icon().pixmap(32).toImage() != idle, c.running) << c.progress;
    }

    // While running, the glyph takes the active colour.
    const QImage running = ZRTrayIcon::image(64, 0.5, Qt::black, false);
    // The point (32, 20) lies on the glyph: at progress 0 the same pixel has the black text
    // colour.
    EXPECT_EQ(running.pixelColor(32, 20).rgb(), ZRTrayIcon::activeColor().rgb());
    EXPECT_EQ(ZRTrayIcon::image(64, 0, Qt::black, false).pixelColor(32, 20).rgb(), QColor(Qt::black).rgb());
}
