/*
 * Checks when a popover closes by itself under each of its behaviors: on activation of another
 * window, on activation of or a click in its own window, and on Escape. Each test builds two real
 * windows with a popover on the first, then moves activation between them. Closing may come a
 * little later than its cause, so the tests wait for it. They need a platform that really
 * activates windows.
 */
#include "ZRCoreUI/ZRPopover.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
struct Windows {
    QWidget browser;
    QWidget elsewhere;
    // The browser window is the popover's parent and deletes it, so this pointer only observes.
    // Being a QPointer, it turns null when the popover goes.
    QPointer<ZRPopover> popover = new ZRPopover(&browser);

    Windows()
    {
        browser.setGeometry(100, 100, 400, 300);
        elsewhere.setGeometry(600, 100, 200, 200);
        browser.show();
        elsewhere.show();
        popover->setContentViewController(new QLabel(QStringLiteral("Content")));
        // The activations of showing them are over before a popover comes.
        activate(browser);
    }
    void showPopover(ZRPopover::Behavior behavior)
    {
        popover->behavior = behavior;
        popover->show(&browser, ZRPopover::Edge::Below, QRect(10, 10, 40, 20));
        ASSERT_TRUE(QTest::qWaitForWindowActive(popover));
    }
    static void activate(QWidget& window)
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Lets events still queued after the activation run, so that they do not close a popover
        // shown next.
        QTest::qWait(20);
    }
};
} // namespace

TEST(Popover, ATransientPopoverClosesWhenAnotherWindowTakesOverButNotForItsOwnAlert)
{
    Windows windows;
    windows.showPopover(ZRPopover::Behavior::Transient);
    // The anchor starts at y = 10 and is 20 high, so its lower edge is at 30 in the browser
    // window. The popover's top must not lie above that.
    EXPECT_GT(windows.popover->geometry().top(), windows.browser.mapToGlobal(QPoint(10, 30)).y() - 1) << "below its anchor";

    bool shownWhileAsking = false;
    // Scheduled before exec, which blocks: the function runs inside the dialog's event loop and
    // has to close the dialog to let the test go on.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 2000));
        // Gives the popover time to react to losing the activation before its state is read.
        QTest::qWait(50);
        shownWhileAsking = windows.popover->isShown();
        QApplication::activeModalWidget()->close();
    });
    // Being a child of the popover makes this its own alert, which must not count as another
    // window taking over.
    QDialog alert(windows.popover);
    alert.exec();
    EXPECT_TRUE(shownWhileAsking);
    EXPECT_TRUE(windows.popover->isShown());

    // The popover has to be active again first, so that activating the other window really takes
    // the activation away from it.
    windows.popover->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(windows.popover));
    Windows::activate(windows.elsewhere);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.popover->isShown(); }, 2000));
    EXPECT_NE(windows.popover->contentViewController(), nullptr) << "the content stays for the next showing";
}

TEST(Popover, ASemiTransientPopoverStaysForOtherWindowsAndClosesForItsOwn)
{
    Windows windows;
    windows.showPopover(ZRPopover::Behavior::SemiTransient);
    Windows::activate(windows.elsewhere);
    EXPECT_TRUE(windows.popover->isShown());
    Windows::activate(windows.browser);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.popover->isShown(); }, 2000));

    // The same popover is shown again after it closed, now with another behavior.
    windows.showPopover(ZRPopover::Behavior::ApplicationDefined);
    Windows::activate(windows.browser);
    EXPECT_TRUE(windows.popover->isShown()) << "only its owner closes it";
    QTest::keyClick(windows.popover, Qt::Key_Escape);
    EXPECT_FALSE(windows.popover->isShown());
    EXPECT_FALSE(windows.popover->closedJustNow()) << "Escape is the user's own doing";
}

TEST(Popover, AClickInItsOwnWindowClosesASemiTransientPopoverAndAClickElsewhereDoesNot)
{
    Windows windows;
    auto* anchor = new QLabel(QStringLiteral("Anchor"), &windows.browser);
    auto* page = new QLabel(QStringLiteral("Page"), &windows.browser);
    auto* other = new QLabel(QStringLiteral("Other"), &windows.elsewhere);
    // Moves the page label away from the anchor, so the click lands clear of both anchor and
    // popover. Children added to a window already on screen stay hidden until shown.
    page->move(0, 100);
    anchor->show();
    page->show();
    other->show();
    windows.popover->behavior = ZRPopover::Behavior::SemiTransient;
    windows.popover->show(anchor, ZRPopover::Edge::Below);

    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(windows.popover->isShown());
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.popover->isShown(); }, 2000));
    EXPECT_TRUE(windows.popover->closedJustNow()) << "the click that closed it must not open it again";
}
