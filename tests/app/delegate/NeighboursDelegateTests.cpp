/*
 * Checks the windows that the delegate opens: the history, the search popup, the downloader
 * debugger and the intro assistant. A test picks a menu item through choose() or calls the
 * delegate's method directly, then looks at the window or controller that results. The openers,
 * the debug flag and the modal runner are static state shared with other tests, so what a test
 * changes has to be put back.
 */
#include "delegate/MenuTestsSupport.h"

#include "ZRCore/ZRAppSetup.h"
#include "ZRMainMenu.h"
#include "ZRWindowOpeners.h"
#include "ui/debug/ZRDownloaderDebuggerWindowController.h"
#include "ui/history/ZRHistoryWindowController.h"
#include "ui/intro/ZRIntroWindowController.h"
#include "ui/main_window/ZRMainWindow.h"
#include "ui/search/ZRSearchAndTopDownloadsViewController.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

namespace {
class NeighboursDelegate : public MenuTest {
protected:
    // A runner set by a test refers to that test's locals, which are gone by now, so it is dropped
    // along with the debug flag.
    void TearDown() override
    {
        ZRAppSetup::setDebugMode(false);
        ZRIntroWindowController::setModalRunner({});
        MenuTest::TearDown();
    }

    // Builds the bar anew first, so a flag or opener changed just before takes effect. A missing
    // menu or an item that is absent or disabled fails the test.
    void choose(const QString& menuTitle, const QString& itemTitle)
    {
        delegate->updateMainMenuBar();
        QMenu* menu = ZRMainMenu::of(*delegate).menu(menuTitle);
        ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
        emit menu->aboutToShow();
        // Returning at the first match keeps the loop from going on over a menu that the action
        // may have changed, and means the failure below is reached only when nothing was
        // triggered.
        for (QAction* item : menu->actions())
            if (item->text() == itemTitle && item->isEnabled())
                return item->trigger();
        ADD_FAILURE() << "no enabled item " << itemTitle.toStdString();
    }
};
} // namespace

TEST_F(NeighboursDelegate, SupportSetupInstallsTheHistoryOpenerForAsLongAsTheDelegateLives)
{
    // Any opener left from before is removed, so the one found next must come from setupSupport().
    ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::History, nullptr);
    delegate->setupSupport();
    ASSERT_TRUE(ZRWindowOpeners::hasOpener(ZRWindowOpeners::Window::History));
    choose(QStringLiteral("Window"), QStringLiteral("History"));
    ASSERT_NE(ZRHistoryWindowController::shared().window(), nullptr);
    EXPECT_TRUE(ZRHistoryWindowController::shared().window()->isVisible());
    ZRHistoryWindowController::shared().window()->hide();

    // Destroying the delegate has to take its opener with it, or the menu would call into a dead
    // object.
    delegate.reset();
    EXPECT_FALSE(ZRWindowOpeners::hasOpener(ZRWindowOpeners::Window::History));
    // A new delegate is made so that TearDown() finds one, as it does after the other tests.
    RecordingMenuBarItem::install();
    makeDelegate();
}

TEST_F(NeighboursDelegate, TheSearchItemTogglesOnePopupWithTheSearchField)
{
    delegate->showMainWindow();
    choose(QStringLiteral("File"), QStringLiteral("Search..."));
    QPointer<QWidget> popup = delegate->searchPopover();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_NE(popup->findChild<ZRSearchAndTopDownloadsViewController*>(), nullptr);
    // search() is a toggle: the popup opened from the menu is hidden by this call and shown by the
    // next, and it stays the same widget throughout.
    delegate->search();
    EXPECT_FALSE(popup->isVisible());
    delegate->search();
    EXPECT_EQ(delegate->searchPopover(), popup.data()) << "the popup keeps its content";
    EXPECT_TRUE(popup->isVisible());
    popup->close();
}

TEST_F(NeighboursDelegate, TheDebugItemExistsInDebugBuildsAndEachUseReplacesTheEarlierWindow)
{
    delegate->updateMainMenuBar();
    // Outside debug mode the lookup by title gives null, as the menu is not there at all.
    EXPECT_EQ(ZRMainMenu::of(*delegate).menu(QStringLiteral("Debug")), nullptr);
    ZRAppSetup::setDebugMode(true);
    choose(QStringLiteral("Debug"), QStringLiteral("Debug Downloader..."));
    QPointer<ZRDownloaderDebuggerWindowController> first = delegate->debugController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->window()->isVisible());
    delegate->debugDownloader();
    // The QPointer is null as soon as the call returns, with no event loop in between, so the
    // earlier controller is deleted at once and not later.
    EXPECT_FALSE(first);
    ASSERT_NE(delegate->debugController(), nullptr);
    EXPECT_TRUE(delegate->debugController()->window()->isVisible());
}

TEST_F(NeighboursDelegate, QuickStartRunsTheAssistantWithoutTheAgreement)
{
    int runs = 0;
    // Starts as true, so the test passes only if the runner really saw the flag turned off.
    bool agreement = true;
    // The runner takes the place of the blocking dialog. It reads the flag during the run, when
    // the window would be on screen.
    ZRIntroWindowController::setModalRunner([&](QDialog&) {
        ++runs;
        agreement = ZRIntroWindowController::shared().showsAgreement;
        return true;
    });
    choose(QStringLiteral("Help"), QStringLiteral("Quick Start..."));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(agreement);
}

