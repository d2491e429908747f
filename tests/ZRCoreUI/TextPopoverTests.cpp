/*
 * Checks where a text popover lands beside its anchor window and what happens when one of its
 * actions is clicked. The placement test runs a table of edges and anchor positions on the primary
 * screen, shows a fresh window and popover for each, and compares the two global rectangles. The
 * action test watches one popover through a guarded pointer, from the click to its deletion.
 */
#include "ZRCoreUI/ZRTextPopover.h"

#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Placement {
    ZRTextPopover::Edge edge;
    QPoint anchorPosition;
    // Where the popover ends up, against the anchor's global rectangle.
    std::function<bool(const QRect& popover, const QRect& anchor)> expected;
};

} // namespace

TEST(TextPopover, SitsOnThePreferredSideUnlessTheScreenEndsThere)
{
    using Edge = ZRTextPopover::Edge;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The anchor is 80 by 20, so going back by half of that centres it and leaves room on its
    // sides.
    const QPoint middle = screen.center() - QPoint(40, 10);
    // The last two rows ask for a side without room. An anchor starting 100 before the right edge
    // and 80 wide leaves about 20, so Right must turn into left; one starting 30 above the bottom
    // and 20 high leaves about 10, so Below must turn into above.
    const Placement placements[] = {
        { Edge::Below, middle, [](const QRect& p, const QRect& a) { return p.top() > a.bottom(); } },
        { Edge::Above, middle, [](const QRect& p, const QRect& a) { return p.bottom() < a.top(); } },
        { Edge::Left, QPoint(screen.right() - 100, middle.y()), [](const QRect& p, const QRect& a) { return p.right() < a.left(); } },
        { Edge::Right, QPoint(screen.right() - 100, middle.y()), [](const QRect& p, const QRect& a) { return p.right() < a.left(); } },
        { Edge::Below, QPoint(middle.x(), screen.bottom() - 30), [](const QRect& p, const QRect& a) { return p.bottom() < a.top(); } },
    };
    for (const Placement& placement : placements) {
        QWidget window;
        window.setGeometry(QRect(placement.anchorPosition, QSize(80, 20)));
        window.show();
        auto* popover = new ZRTextPopover(QStringLiteral("This is the support button."), &window, std::nullopt, placement.edge);
        popover->show();
        // Read back from the shown window, since the platform may not put it exactly where it was
        // asked to.
        const QRect anchor(window.mapToGlobal(QPoint(0, 0)), window.size());
        EXPECT_TRUE(placement.expected(popover->frameGeometry(), anchor))
            << int(placement.edge) << " popover " << popover->frameGeometry().x() << "," << popover->frameGeometry().y();
        EXPECT_TRUE(screen.contains(popover->frameGeometry()));
        popover->close();
    }
}

TEST(TextPopover, AnActionClosesThePopoverThenRuns)
{
    QWidget window;
    window.show();
    QPointer<ZRTextPopover> popover = new ZRTextPopover(QStringLiteral("Trovik is loading links."), &window);
    bool closedFirst = false;
    // The action records the popover's state at the moment it runs; a popover already deleted
    // counts as closed too.
    popover->setActions({ { QStringLiteral("Reset Queue..."), [&] { closedFirst = !popover || !popover->isVisible(); } } });
    popover->show();
    QList<QPushButton*> buttons = popover->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.first()->click();
    EXPECT_TRUE(closedFirst);
    // Deletion may wait for the event loop, so the guarded pointer is polled until it turns null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover.isNull(); }));
}
