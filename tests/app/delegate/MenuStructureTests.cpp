/*
 * Checks the menu bar the delegate builds: its titles in each build type, the enabled state of its
 * items, and what choosing an item or pressing its shortcut does. Every test calls
 * updateMainMenuBar() before it looks at a menu. The fixture then finds the menu by title and
 * emits aboutToShow, the moment at which items take their state from the queue and the window
 * openers. Downloads enter the shared queue through enqueue(), already in the state a test needs.
 */
#include "delegate/MenuTestsSupport.h"

#include "ZRCore/ZRAppSetup.h"
#include "ZRMainMenu.h"
#include "ZRWindowOpeners.h"
#include "ui/main_window/ZRMainWindow.h"

#include <QMenu>
#include <QApplication>
#include <QMenuBar>

namespace {
class MenuStructure : public MenuTest {
protected:
    // Both flags are static and outlive the test, so they are put back before the base class waits
    // for its notices to go and takes the delegate down.
    void TearDown() override
    {
        ZRAppSetup::setDebugMode(false);
        ZRAppSetup::setBetaBuild(false);
        MenuTest::TearDown();
    }

    QStringList topLevelTitles()
    {
        QStringList titles;
        for (QAction* item : ZRMainMenu::of(*delegate).menuBar()->actions())
            titles.append(item->text());
        return titles;
    }

    // The enabled state of each item of a menu as it opens, by title.
    QMap<QString, bool> enabledWhenOpened(const QString& title)
    {
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. A
        // missing menu is reported and then gives an empty map.
        QMenu* menu = ZRMainMenu::of(*delegate).menu(title);
        EXPECT_NE(menu, nullptr) << title.toStdString();
        QMap<QString, bool> states;
        if (!menu)
            return states;
        // Emitting the signal refreshes the items without putting a popup on screen.
        emit menu->aboutToShow();
        // Separators carry no title to look up. Two items with one title would share an entry, the
        // later one winning.
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                states.insert(item->text(), item->isEnabled());
        return states;
    }

    // Opens the menu, then chooses the item, as the user does.
    void choose(const QString& menuTitle, const QString& itemTitle)
    {
        // ASSERT leaves only this helper, not the test that called it, so a caller still runs its
        // remaining lines, cleanup included.
        QMenu* menu = ZRMainMenu::of(*delegate).menu(menuTitle);
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        for (QAction* item : menu->actions())
            if (item->text() == itemTitle)
                item->trigger();
    }

};
} // namespace

// The extra menus come after the common ones, and the order counts because whole lists are
// compared. With both flags set the bar has the six common titles, then Internal, Debug and Beta,
// nine in all.
TEST_F(MenuStructure, BuildTypesDecideTheExtraMenus)
{
    struct Case {
        bool debug;
        bool beta;
        QStringList extra;
    };
    const Case cases[] = {
        { false, false, {} },
        { true, false, { "Internal", "Debug" } },
        { false, true, { "Beta" } },
        { true, true, { "Internal", "Debug", "Beta" } },
    };
    const QStringList common = { "Trovik", "File", "Downloads", "Settings", "Window", "Help" };
    // One delegate serves the four cases, so each round also shows that the extras of the round
    // before are gone. The flags have to be set before the bar is built again.
    for (const Case& c : cases) {
        ZRAppSetup::setDebugMode(c.debug);
        ZRAppSetup::setBetaBuild(c.beta);
        delegate->updateMainMenuBar();
        EXPECT_EQ(topLevelTitles(), common + c.extra) << c.debug << c.beta;
        // The internal item exists in each build type, even where the bar shows no Internal title.
        EXPECT_EQ(ZRMainMenu::of(*delegate).internalMenuItem() != nullptr, true);
    }
}

TEST_F(MenuStructure, TheBarGoesOnTheMainWindowAndTellsTheTrayItem)
{
    // The count is taken first and compared as a difference, since setting up the fixture may
    // already have caused updates. The cast to a reference throws if the shared item is not the
    // recording one.
    const int before = dynamic_cast<RecordingMenuBarItem&>(ZRMenuBarItemControl::shared()).visibilityUpdates;
    delegate->updateMainMenuBar();
    EXPECT_EQ(delegate->mainWindow()->menuBar(), ZRMainMenu::of(*delegate).menuBar());
    EXPECT_EQ(dynamic_cast<RecordingMenuBarItem&>(ZRMenuBarItemControl::shared()).visibilityUpdates, before + 1);
    // Built again, the old bar goes and only one settings menu hangs in the new one.
    delegate->updateMainMenuBar();
    EXPECT_EQ(topLevelTitles().count(QStringLiteral("Settings")), 1);
}

// The queue grows step by step, and the menu is opened anew after each step because the states are
// read at opening.
TEST_F(MenuStructure, QueueItemsFollowTheQueueWhenTheMenuOpens)
{
    delegate->updateMainMenuBar();
    const QMap<QString, bool> empty = enabledWhenOpened(QStringLiteral("Downloads"));
    // The default of true makes a missing item fail here. Later checks for false can then leave
    // the default out, as these titles are known to exist.
    for (const char* title : { "Start", "Pause All", "Delayed Start...", "Retry All", "Clear Finished Downloads", "Clear Inactive Downloads..." })
        EXPECT_FALSE(empty.value(QString::fromLatin1(title), true)) << title;

    enqueue(ZRDownloader::State::WaitingToStart);
    enqueue(ZRDownloader::State::Downloading);
    // One waiting and one running download are enough for Start, Pause All and Clear Inactive
    // Downloads. Neither has ended, so there is nothing to retry and nothing finished to clear.
    const QMap<QString, bool> running = enabledWhenOpened(QStringLiteral("Downloads"));
    EXPECT_TRUE(running.value("Start"));
    EXPECT_TRUE(running.value("Pause All"));
    EXPECT_TRUE(running.value("Clear Inactive Downloads..."));
    EXPECT_FALSE(running.value("Retry All"));
    EXPECT_FALSE(running.value("Clear Finished Downloads"));

    // A failed download is in the Finished state too, but with an error. It enables Retry All and
    // does not count for Clear Finished Downloads.
    enqueue(ZRDownloader::State::Finished, true);
    const QMap<QString, bool> failed = enabledWhenOpened(QStringLiteral("Downloads"));
    EXPECT_TRUE(failed.value("Retry All"));
    EXPECT_FALSE(failed.value("Clear Finished Downloads"));

    enqueue(ZRDownloader::State::Finished);
    EXPECT_TRUE(enabledWhenOpened(QStringLiteral("Downloads")).value("Clear Finished Downloads"));
}

TEST_F(MenuStructure, WindowsWithoutAnOpenerAreDisabled)
{
    delegate->updateMainMenuBar();
    EXPECT_FALSE(enabledWhenOpened(QStringLiteral("Window")).value("History", true));
    int opened = 0;
    // The opener captures a local by reference, so it must be taken out again before the test
    // returns.
    ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::History, [&] { ++opened; });
    const QMap<QString, bool> states = enabledWhenOpened(QStringLiteral("Window"));
    EXPECT_TRUE(states.value("History"));
    // Each window has its own opener: setting the one for History leaves this item disabled.
    EXPECT_FALSE(states.value("Custom Integrations Console", true));
    choose(QStringLiteral("Window"), QStringLiteral("History"));
    EXPECT_EQ(opened, 1);
    ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::History, nullptr);
}

// One download of each kind is queued: failed, finished well, and still waiting. Only the first
// may change.
TEST_F(MenuStructure, RetryAllRestartsOnlyFailedDownloads)
{
    delegate->updateMainMenuBar();
    HubTestDownloader* failed = enqueue(ZRDownloader::State::Finished, true);
    HubTestDownloader* done = enqueue(ZRDownloader::State::Finished);
    HubTestDownloader* waiting = enqueue(ZRDownloader::State::WaitingToStart);
    choose(QStringLiteral("Downloads"), QStringLiteral("Retry All"));
    // Any state but Finished will do, since a restarted download may be waiting or already
    // running.
    EXPECT_NE(failed->state(), ZRDownloader::State::Finished);
    EXPECT_EQ(done->state(), ZRDownloader::State::Finished);
    EXPECT_EQ(waiting->state(), ZRDownloader::State::WaitingToStart);
}

TEST_F(MenuStructure, ShortcutsActBeforeTheirMenuWasEverShownAndOnlyWhenTheyApply)
{
    delegate->updateMainMenuBar();
    ZRMainWindow* window = delegate->mainWindow();
    window->show();
    window->activateWindow();
    // Qt delivers a shortcut only to the active window, so the key presses below would be lost
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    HubTestDownloader* done = enqueue(ZRDownloader::State::Finished);
    HubTestDownloader* failed = enqueue(ZRDownloader::State::Finished, true);
    HubTestDownloader* running = enqueue(ZRDownloader::State::Downloading);
    // Clearing deletes the download, which would leave the plain pointer dangling. The QPointer
    // turns null instead and can be tested.
    const QPointer<HubTestDownloader> cleared(done);

    // No menu was opened: the shortcuts reach the items all the same.
    // The failure's one-time hint pops up over the window; the user clicks it away first.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // Ctrl+K clears the finished download and spares the failed one, Ctrl+P pauses the running
    // one.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    // Objects passed to deleteLater() go only when their event is handled, and no event loop runs
    // here to do that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cleared.isNull());
    EXPECT_EQ(running->state(), ZRDownloader::State::Paused);
    EXPECT_EQ(failed->state(), ZRDownloader::State::Finished);

    // With nothing left to clear, the same shortcut changes nothing, as the disabled item would.
    const int before = ZRDownloadsController::shared().numberOfDownloaders();
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ZRDownloadsController::shared().numberOfDownloaders(), before);

    // An opened and closed menu leaves its shortcuts live.
    QMenu* downloads = ZRMainMenu::of(*delegate).menu(QStringLiteral("Downloads"));
    emit downloads->aboutToShow();
    emit downloads->aboutToHide();
    // Ctrl+Shift+R is the shortcut for Retry All, so the failed download, untouched until now,
    // leaves the Finished state.
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(failed->state(), ZRDownloader::State::Finished);
}
