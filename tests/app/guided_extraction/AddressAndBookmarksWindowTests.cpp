/*
 * Drives the guided extraction window's address field and bookmarks popover with simulated keys
 * and clicks. The address test swaps in a controller that records page loads, while the bookmark
 * test loads real pages from the local server and follows them by title. Both work on the shared
 * DIRUvuz object, so each resets the history or the bookmarks it depends on before opening the
 * window.
 */
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/guided/DIRUvuz.h"
#include "ZRCoreUI/ZRPopover.h"
#include "ui/guided_extraction/ZRGuidedExtractionBookmarksViewController.h"
#include "ui/guided_extraction/ZRUGEAddressFieldHistoryItemsController.h"

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// The window with its page loads counted instead of made.
class CountingGuidedExtraction : public ZRGuidedExtractionWindowController {
public:
    QList<QUrl> loads;

protected:
    // Nothing is fetched, so the addresses on port 9 need no server behind them. Appending each
    // call in order makes a double load show up as an extra entry.
    void loadPage(const QUrl& url) override { loads.append(url); }
};

using AddressAndBookmarksWindowTest = GuidedExtractionTest;
} // namespace

TEST_F(AddressAndBookmarksWindowTest, EachReturnInTheAddressFieldLoadsExactlyOnePage)
{
    DIRUvuz::shared().historyController.clearAll();
    DIRUvuz::shared().historyController.recordVisit(QUrl(QStringLiteral("http://127.0.0.1:9/earlier.html")), QStringLiteral("Earlier"));
    auto made = std::make_unique<CountingGuidedExtraction>();
    // The reference is taken before the move, because made is empty afterwards.
    CountingGuidedExtraction& controller = *made;
    ZRGuidedExtractionWindowController::setShared(std::move(made));
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    ZRUGEAddressField* field = controller.addressField();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));

    QTest::keyClicks(field, QStringLiteral("127.0.0.1:9/typed.html"));
    QTest::keyClick(field, Qt::Key_Return);
    // The pause gives a second, delayed load time to arrive; comparing the whole list then exposes
    // it.
    QTest::qWait(50);
    EXPECT_EQ(controller.loads, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/typed.html")) });

    // The page takes the focus after a load; back in the field, a history page is chosen.
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("earlier"));
    // Two items are offered for this text, and a single Down has to land on the recorded visit.
    ASSERT_EQ(field->itemsController()->items().size(), 2);
    QTest::keyClick(field, Qt::Key_Down);
    // Key_Enter with the keypad modifier is a different key code from the Key_Return used above,
    // so both ways of confirming are covered.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::qWait(50);
    EXPECT_EQ(controller.loads, (QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/typed.html")), QUrl(QStringLiteral("http://127.0.0.1:9/earlier.html")) }));
}

TEST_F(AddressAndBookmarksWindowTest, TheShownPageIsBookmarkedUnderItsTitleAndABookmarkOpensInTheWindow)
{
    DIRUvuz::shared().setBookmarks({});
    servePage(QStringLiteral("/lecture.html"), "<html><head><title>Lecture one</title></head></html>");
    servePage(QStringLiteral("/other.html"), "<html><head><title>Other</title></head></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/lecture.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.webViewProvider()->title() == QStringLiteral("Lecture one"); }, 20000));

    controller.bookmarksButton()->click();
    ZRPopover* popover = controller.bookmarksPopover();
    ASSERT_TRUE(popover->isShown());
    EXPECT_GT(popover->geometry().top(), controller.bookmarksButton()->mapToGlobal(QPoint(0, 0)).y()) << "below its button";
    auto* bookmarks = qobject_cast<ZRGuidedExtractionBookmarksViewController*>(popover->contentViewController());
    ASSERT_NE(bookmarks, nullptr);
    // The answer is queued before the click that raises the prompt. "Lecture" stands for what the
    // user types, while the alert's own text field must have suggested the page title.
    alerts->answer(ZRAlertFirstButtonReturn, false, QStringLiteral("Lecture"));
    bookmarks->findChild<QPushButton*>(QStringLiteral("addCurrentURLButton"))->click();
    EXPECT_EQ(alerts->lastAlert().accessoryTextField, QStringLiteral("Lecture one"));
    ASSERT_EQ(DIRUvuz::storedBookmarks().size(), 1);
    EXPECT_EQ(DIRUvuz::storedBookmarks()[0].url, server.url(QStringLiteral("/lecture.html")));

    controller.bookmarksButton()->click();
    EXPECT_FALSE(popover->isShown()) << "the button closes what it opened";
    DIRUvuz::shared().setBookmarks({ DIRUvuz::shared().bookmarks()[0], { QStringLiteral("Other"), server.url(QStringLiteral("/other.html")) } });
    controller.bookmarksButton()->click();
    ASSERT_TRUE(popover->isShown());
    QTreeWidget* table = bookmarks->tableView();
    ASSERT_EQ(table->topLevelItemCount(), 2) << "the list is read again on every showing";
    const QPoint second = table->visualItemRect(table->topLevelItem(1)).center();
    // The plain click comes first because Qt's item views take a double click as one only on the
    // row that was pressed before it. visualItemRect gives viewport coordinates, so both events go
    // to the viewport.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, second);
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.webViewProvider()->title() == QStringLiteral("Other"); }, 20000));
}
