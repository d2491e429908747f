/*
 * Drives a row and a rich menu entry in exposed windows, because focus and clicks need real ones.
 * In the first test a download event goes to the focused row, which refreshes its accessibility
 * label and, when an announcement is due, emits a signal that the test collects in a list. In the
 * second, a mouse click on the entry's widget must reach the QAction and close the menu.
 */
#include "table_view/RowTestSupport.h"

#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRRichMenuAction.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>



TEST(RowAccessibility, AFocusedRowAnnouncesStateChangesAtOnceAndProgressAtMostEveryTenSeconds)
{
    RowTestQueue queue;
    QWidget window;
    auto* row = new ZRDownloadCollectionViewItem;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(row);
    row->setFocusPolicy(Qt::StrongFocus);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Keyboard focus belongs to the active window, so the window is activated before the row asks
    // for focus; the wait below covers a focus change that arrives late.
    QApplication::setActiveWindow(&window);
    row->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == row; }, 2000));

    RowTestDownloader* downloader = queue.add();
    row->setDownloader(downloader);
    QStringList announced;
    QObject::connect(row, &ZRDownloadCollectionViewItem::accessibilityAnnouncementRequested,
        [&](const QString& announcement) { announced << announcement; });

    downloader->start();
    EXPECT_EQ(announced, QStringList { row->accessibilityLabel() }) << "a state change is announced at once";
    downloader->report(0.2, "20 of 100 bytes", 20, 100);
    EXPECT_EQ(announced.size(), 1) << "progress waits ten seconds after the last announcement";
    EXPECT_EQ(row->accessibilityLabel(), QStringLiteral("Download Untitled. 20% - 20 of 100 bytes"));
    downloader->end();
    EXPECT_EQ(announced.constLast(), QStringLiteral("Download Untitled. Finished."));

    row->clearFocus();
    window.setFocus();
    // start() and end() gave one announcement each and the report between them none, so the count
    // stays at 2 if this restart is not announced.
    downloader->restart();
    EXPECT_EQ(announced.size(), 2) << "a row without focus only updates its label";
    EXPECT_EQ(row->accessibilityLabel(), QStringLiteral("Download Untitled. 0% - "));
}

TEST(RowRichMenuAction, AClickOnTheEntryTriggersItAndClosesTheMenu)
{
    QMenu menu;
    auto* action = new ZRRichMenuAction({ { "720p ", false }, { "WebM", true } }, &menu);
    action->setCheckable(true);
    menu.addAction(action);
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QWidget* entry = menu.findChildren<QWidget*>().value(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_GT(entry->sizeHint().width(), 40);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(action->isChecked());
    EXPECT_FALSE(menu.isVisible());
}
