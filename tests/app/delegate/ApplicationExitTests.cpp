#include "ZRMenuBarItemControl.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/status_bar_item/ZRStatusBarItem.h"
#include "ui/status_bar_item/ZRStatusBarItemPopover.h"
#include "ui/status_bar_item/ZRStatusBarItemView.h"

#include <QWidget>
#include <gtest/gtest.h>

// Each case runs in a process of its own; what it leaves open is torn down when that process
// ends, after the application object, which must not crash.
TEST(ApplicationExit, AGuidedExtractionWindowOpenAtExitGoesQuietly)
{
    ZRGuidedExtractionWindowController::show();
    ASSERT_NE(ZRGuidedExtractionWindowController::shared(), nullptr);
    EXPECT_TRUE(ZRGuidedExtractionWindowController::shared()->window()->isVisible());
}

TEST(ApplicationExit, ATrayItemInstalledAtExitGoesQuietly)
{
    ZRMenuBarItemControl::setShared(std::make_unique<ZRStatusBarItem>([] { return true; }));
    // With its popover open, rows and all.
    ZRStatusBarItem::shared().itemView().contentViewController();
    ZRStatusBarItem::shared().itemView().popover().show(QRect());
    ASSERT_TRUE(ZRMenuBarItemControl::isInstalled());
    ZRMenuBarItemControl::shared().updateVisibility();
}
