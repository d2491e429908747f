/*
 * Drives the bookmarks controller as a user would, through its add action, row menus, keyboard and
 * mouse, and compares the outcome in the engine's shared list, the stored list and the table's
 * rows. The fixture empties the shared list, sets a current page and installs scripted alerts, so
 * a test gives its answer first and then starts the action that asks for it. The controller
 * reaches the browser through two callbacks: one hands it the fixture's page title, the other
 * collects the addresses it opens. Private helpers add bookmarks in bulk and trigger menu entries
 * by title.
 */
#include "ScriptedAlertPresenter.h"

#include "TrovikCore/guided/DIRUvuz.h"
#include "ui/guided_extraction/ZRGuidedExtractionBookmarksViewController.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
using Bookmarks = QList<DIRUvuz::Bookmark>;

QStringList names(const Bookmarks& bookmarks)
{
    QStringList found;
    for (const DIRUvuz::Bookmark& bookmark : bookmarks)
        found.append(bookmark.name);
    return found;
}

// Reads the first column of the top-level rows in display order, so a comparison with names()
// checks the table's content and its order together.
QStringList rowNames(const ZRGuidedExtractionBookmarksViewController& controller)
{
    QStringList found;
    for (int row = 0; row < controller.tableView()->topLevelItemCount(); ++row)
        found.append(controller.tableView()->topLevelItem(row)->text(0));
    return found;
}

// The title must match exactly, the trailing dots of "Rename..." included. Without a match the
// result is null, which runFromMenu turns into a test failure that names the title.
QAction* menuAction(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

class BookmarksViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts = &ScriptedAlertPresenter::install();
        // The engine object is shared by the tests and outlives them, so bookmarks left by an
        // earlier test have to go before a controller is made.
        DIRUvuz::shared().setBookmarks({});
        DIRUvuz::shared().currentURL = QUrl(QStringLiteral("https://videos.example.com/watch?v=7"));
    }
    // Takes the page away again so that it does not leak into whatever runs next; the bookmarks
    // are cleared at the start of a test instead.
    void TearDown() override { DIRUvuz::shared().currentURL.reset(); }

    std::unique_ptr<ZRGuidedExtractionBookmarksViewController> makeController()
    {
        // Both callbacks hold the fixture's address, so the controller must not outlive the test.
        // The title is read when the callback runs, which lets a test change pageTitle after the
        // controller exists.
        auto controller = std::make_unique<ZRGuidedExtractionBookmarksViewController>(ZRGuidedExtractionBookmarksViewController::Browser {
            [this] { return pageTitle; }, [this](const QUrl& url) { opened.append(url); } });
        // Without being shown the controller's child views would report isVisible() as false, and
        // the checks for the table and the empty view would mean nothing.
        controller->show();
        return controller;
    }
    // Bookmarks these names, each for its own page, through the add action.
    void add(ZRGuidedExtractionBookmarksViewController& controller, const QStringList& bookmarkNames)
    {
        for (const QString& name : bookmarkNames) {
            DIRUvuz::shared().currentURL = QUrl(QStringLiteral("https://example.com/") + QString::number(name.size()));
            // The answer has to be in place before addCurrentURL() shows its alert.
            alerts->answer(ZRAlertFirstButtonReturn, false, name);
            controller.addCurrentURL();
        }
    }
    static void runFromMenu(ZRGuidedExtractionBookmarksViewController& controller, int row, const QString& title)
    {
        // A fresh menu is built for the row and destroyed on return, so the row number is looked
        // up against the table as it stands at this call.
        std::unique_ptr<QMenu> menu(controller.menuForRow(row, nullptr));
        QAction* action = menuAction(menu.get(), title);
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(action, nullptr) << title.toStdString();
        action->trigger();
    }

    ScriptedAlertPresenter* alerts = nullptr;
    // No value and an empty string are two separate inputs: a page without any title, and a page
    // whose title is empty.
    std::optional<QString> pageTitle;
    QList<QUrl> opened;
};
} // namespace

TEST_F(BookmarksViewControllerTest, TheShownPageIsBookmarkedUnderTheTypedNameProposedFromItsTitleOrHost)
{
    struct Case {
        std::optional<QString> title;
        QString proposed;
        QString typed;
    };
    // The current page stays the one from SetUp, so both the empty and the absent title fall back
    // to its host, videos.example.com. The typed names differ from the proposals to show that the
    // typed text wins, even when it is empty.
    const Case cases[] = {
        { QStringLiteral("Watch: Seven"), QStringLiteral("Watch: Seven"), QStringLiteral("Seven") },
        { QString(), QStringLiteral("videos.example.com"), QStringLiteral("Untitled page") },
        { std::nullopt, QStringLiteral("videos.example.com"), QString() },
    };
    auto controller = makeController();
    Bookmarks expected;
    for (const Case& test : cases) {
        pageTitle = test.title;
        alerts->answer(ZRAlertFirstButtonReturn, false, test.typed);
        controller->addCurrentURL();
        const ZRAlert& asked = alerts->lastAlert();
        EXPECT_EQ(asked.messageText, QStringLiteral("Please enter name for the bookmark:"));
        EXPECT_EQ(asked.accessoryTextField, test.proposed);
        EXPECT_EQ(asked.buttons, (QStringList { "OK", "Cancel" }));
        // Must stop the test on failure, since constLast() below needs a list that is not empty.
        // The count grows by one in each round although the address is the same three times, so a
        // repeated page is not merged with the earlier bookmark.
        ASSERT_EQ(DIRUvuz::shared().bookmarks().size(), expected.size() + 1);
        const DIRUvuz::Bookmark added = DIRUvuz::shared().bookmarks().constLast();
        EXPECT_EQ(added.name, test.typed) << "an empty name is kept as typed";
        EXPECT_EQ(added.url, *DIRUvuz::shared().currentURL);
        EXPECT_FALSE(added.id.isEmpty());
        expected.append(added);
    }
    // The stored copy must match the bookmarks gathered one by one, in the order they were added.
    EXPECT_EQ(DIRUvuz::storedBookmarks(), expected);
    EXPECT_EQ(rowNames(*controller), names(expected));
    EXPECT_TRUE(controller->tableView()->isVisible());
    EXPECT_FALSE(controller->noBookmarksView()->isVisible());
    // Equal ids would collapse in the set, so three bookmarks of one address must leave three
    // entries.
    QSet<QString> ids;
    for (const DIRUvuz::Bookmark& bookmark : expected)
        ids.insert(bookmark.id);
    EXPECT_EQ(ids.size(), expected.size()) << "every bookmark has an id of its own";
}

TEST_F(BookmarksViewControllerTest, WithoutAPageOrWhenCancelledNothingIsBookmarked)
{
    auto controller = makeController();
    // Text is typed although the second button is pressed, so a bookmark made from the text field
    // regardless of the button would show up here.
    alerts->answer(ZRAlertSecondButtonReturn, false, QStringLiteral("Typed, then cancelled"));
    controller->addCurrentURL();
    EXPECT_TRUE(DIRUvuz::shared().bookmarks().isEmpty());

    DIRUvuz::shared().currentURL.reset();
    // Counting the alerts before and after proves that the missing page causes exactly one new
    // alert; looking at the last alert alone could match one shown earlier.
    const qsizetype asked = alerts->asked().size();
    controller->addCurrentURL();
    ASSERT_EQ(alerts->asked().size(), asked + 1);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("There is no site loaded in the User-Guided Extraction."));
    EXPECT_EQ(alerts->lastAlert().informativeText, QStringLiteral("Please load a webpage first."));
    // Having no text field separates this plain message from the naming prompt, which carries a
    // proposed name.
    EXPECT_FALSE(alerts->lastAlert().accessoryTextField.has_value());
    EXPECT_TRUE(DIRUvuz::storedBookmarks().isEmpty());
    EXPECT_TRUE(controller->noBookmarksView()->isVisible());
    EXPECT_FALSE(controller->tableView()->isVisible());
}

TEST_F(BookmarksViewControllerTest, RenamingKeepsTheNewNameAndRefusesAnEmptyOrCancelledOne)
{
    auto controller = makeController();
    add(*controller, { QStringLiteral("One"), QStringLiteral("Second") });
    // Taken before the rename so that the address and id can be compared afterwards: renaming row
    // 1 may change the name and nothing else.
    const Bookmarks before = DIRUvuz::shared().bookmarks();

    alerts->answer(ZRAlertFirstButtonReturn, false, QStringLiteral("Two"));
    runFromMenu(*controller, 1, QStringLiteral("Rename..."));
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Enter new name for this bookmark:"));
    EXPECT_EQ(alerts->lastAlert().accessoryTextField, QStringLiteral("Second"));
    EXPECT_EQ(names(DIRUvuz::storedBookmarks()), (QStringList { "One", "Two" }));
    EXPECT_EQ(rowNames(*controller), (QStringList { "One", "Two" }));
    EXPECT_EQ(DIRUvuz::storedBookmarks()[1].url, before[1].url);
    EXPECT_EQ(DIRUvuz::storedBookmarks()[1].id, before[1].id);

    // Two refusals follow on row 0: an empty name that is confirmed, and a full name that is
    // cancelled. The check after both expects "One" to have survived them.
    alerts->answer(ZRAlertFirstButtonReturn, false, QString());
    runFromMenu(*controller, 0, QStringLiteral("Rename..."));
    alerts->answer(ZRAlertSecondButtonReturn, false, QStringLiteral("Cancelled"));
    runFromMenu(*controller, 0, QStringLiteral("Rename..."));
    EXPECT_EQ(names(DIRUvuz::storedBookmarks()), (QStringList { "One", "Two" }));
}

TEST_F(BookmarksViewControllerTest, ChangingTheAddressTakesWebAndScriptLinksAndRefusesTheRest)
{
    struct Case {
        QString typed;
        std::optional<QString> stored; // none: the bookmark keeps its address
    };
    // The order matters, because a refused address leaves the one accepted before it. After the
    // fourth case the bookmark holds javascript:alert('a%20b'), and the six refused inputs that
    // follow must all keep it. The stored form is percent-encoded: U+00ED becomes %C3%AD and the
    // space in the script becomes %20. The scheme is taken in lower case, so "JavaScript:" is
    // refused where "javascript:" is accepted.
    const Case cases[] = {
        { QStringLiteral("https://example.com/v\u00eddeo?q=1"), QStringLiteral("https://example.com/v%C3%ADdeo?q=1") },
        { QStringLiteral("http://127.0.0.1:8080/page"), QStringLiteral("http://127.0.0.1:8080/page") },
        { QStringLiteral("javascript:alert(document.title)"), QStringLiteral("javascript:alert(document.title)") },
        { QStringLiteral("javascript:alert('a b')"), QStringLiteral("javascript:alert('a%20b')") },
        { QStringLiteral("ftp://example.com/file.mp4"), std::nullopt },
        { QStringLiteral("example.com"), std::nullopt },
        { QStringLiteral("http://"), std::nullopt },
        { QStringLiteral("http://exa mple.com/"), std::nullopt },
        { QStringLiteral("JavaScript:alert(1)"), std::nullopt },
        { QString(), std::nullopt },
    };
    auto controller = makeController();
    add(*controller, { QStringLiteral("Page") });
    for (const Case& test : cases) {
        const QUrl before = DIRUvuz::shared().bookmarks()[0].url;
        alerts->answer(ZRAlertFirstButtonReturn, false, test.typed);
        runFromMenu(*controller, 0, QStringLiteral("Change URL..."));
        EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Enter new URL for this bookmark:"));
        // The prompt proposes the encoded address, not the readable one, so confirming it
        // unchanged gives back the same link.
        EXPECT_EQ(alerts->lastAlert().accessoryTextField, before.toString(QUrl::FullyEncoded));
        const QUrl after = DIRUvuz::storedBookmarks()[0].url;
        // A case without a stored value expects the address from before the prompt.
        EXPECT_EQ(after.toString(QUrl::FullyEncoded), test.stored.value_or(before.toString(QUrl::FullyEncoded))) << test.typed.toStdString();
        EXPECT_EQ(DIRUvuz::storedBookmarks()[0].name, QStringLiteral("Page"));
    }
    alerts->answer(ZRAlertSecondButtonReturn, false, QStringLiteral("https://cancelled.example/"));
    runFromMenu(*controller, 0, QStringLiteral("Change URL..."));
    EXPECT_NE(DIRUvuz::storedBookmarks()[0].url.host(), QStringLiteral("cancelled.example"));
}

TEST_F(BookmarksViewControllerTest, RemovingTakesTheRowsOwnBookmarkAndTheLastOneLeavesTheEmptyState)
{
    auto controller = makeController();
    add(*controller, { QStringLiteral("A"), QStringLiteral("BB"), QStringLiteral("CCC") });
    // A menu opened on "CCC" still removes "CCC" after a row above it went.
    std::unique_ptr<QMenu> menu(controller->menuForRow(2, nullptr));
    runFromMenu(*controller, 0, QStringLiteral("Remove..."));
    // Once "A" is gone, "CCC" has moved from row 2 to row 1. An action that remembered the row
    // number would now point past the end of the list, so the menu has to remember the bookmark
    // itself.
    menuAction(menu.get(), QStringLiteral("Remove..."))->trigger();
    EXPECT_EQ(names(DIRUvuz::storedBookmarks()), QStringList { "BB" });
    EXPECT_EQ(rowNames(*controller), QStringList { "BB" });

    // Delete on the selected row removes it too, without asking.
    controller->tableView()->setCurrentItem(controller->tableView()->topLevelItem(0));
    const qsizetype asked = alerts->asked().size();
    // The key goes to the table, which acts on its current item; that is why the row is made
    // current first.
    QTest::keyClick(controller->tableView(), Qt::Key_Delete);
    EXPECT_EQ(alerts->asked().size(), asked);
    EXPECT_TRUE(DIRUvuz::storedBookmarks().isEmpty());
    EXPECT_TRUE(controller->noBookmarksView()->isVisible());
    EXPECT_FALSE(controller->tableView()->isVisible());
}

TEST_F(BookmarksViewControllerTest, ADoubleClickOpensTheRowsPageAndOutsideTheRowsNothing)
{
    auto controller = makeController();
    add(*controller, { QStringLiteral("A"), QStringLiteral("BB") });
    // Opening is observed twice, through the signal here and through the browser callback that
    // fills `opened`, and both must fire once.
    QSignalSpy opening(controller.get(), &ZRGuidedExtractionBookmarksViewController::didOpenBookmark);
    QTreeWidget* table = controller->tableView();
    // visualItemRect() answers in viewport coordinates, so the mouse events below are sent to the
    // viewport and not to the table.
    const QRect second = table->visualItemRect(table->topLevelItem(1));
    // The press before the double click, as a real one has.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, second.center());
    // One entry after a click and a double click shows that the single click opens nothing. "BB"
    // has two letters, hence the address ending in 2.
    ASSERT_EQ(opened, QList<QUrl> { QUrl(QStringLiteral("https://example.com/2")) });
    EXPECT_EQ(opening.count(), 1);

    // Three pixels above the viewport's lower edge lies well below the two short rows, where no
    // item is hit.
    const QPoint belowTheRows(second.center().x(), table->viewport()->height() - 3);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, belowTheRows);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, belowTheRows);
    // With rows 0 and 1 present, 2 is the first row past the end and -1 is what a lookup without a
    // hit commonly gives; both must be ignored.
    controller->_openBookmark(2);
    controller->_openBookmark(-1);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(opening.count(), 1);
}

TEST_F(BookmarksViewControllerTest, AControlClickOpensTheRowsMenu)
{
    auto controller = makeController();
    add(*controller, { QStringLiteral("A") });
    QTreeWidget* table = controller->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, table->visualItemRect(table->topLevelItem(0)).center());
    // The menu may appear after the click has been handled, so the test polls for an open popup
    // for up to two seconds. The click has to return while the menu is still open, or the lines
    // below would not be reached.
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList { "Rename...", "Change URL...", "Remove..." }));
    // An open popup would stay the application's active one and catch the input of later tests.
    menu->close();
}

TEST_F(BookmarksViewControllerTest, ThePopoverIsDrawnWithItsBookmarksAndEmpty)
{
    // The pictures are left in the build folder to be looked at; the test itself checks that they
    // could be written, not what they show.
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    auto controller = makeController();
    EXPECT_TRUE(controller->grab().toImage().save(folder + QStringLiteral("/guided-extraction-bookmarks-empty.png"), "PNG"));
    // Sets the list in the engine directly, without the controller's add action, so the rows can
    // only come from the controller reading that list.
    DIRUvuz::shared().setBookmarks({
        { QStringLiteral("Evening news"), QUrl(QStringLiteral("https://news.example.com/live/evening")) },
        { QStringLiteral("Cooking: fresh pasta in twenty minutes"), QUrl(QStringLiteral("https://videos.example.org/watch?v=pasta&list=kitchen-basics-2026")) },
        { QStringLiteral("Lectures"), QUrl(QStringLiteral("http://127.0.0.1:8080/lectures/")) },
        { QStringLiteral("Show the page's videos"), QUrl(QStringLiteral("javascript:alert(document.querySelectorAll('video').length)")) },
    });
    // Hiding first makes the next show() a real showing, which is the moment the list is read
    // again.
    controller->hide();
    controller->show();
    ASSERT_EQ(controller->tableView()->topLevelItemCount(), 4) << "every showing reads the engine's list";
    // Gives pending layout and paint events time to run before the picture is taken.
    QTest::qWait(50);
    EXPECT_TRUE(controller->grab().toImage().save(folder + QStringLiteral("/guided-extraction-bookmarks.png"), "PNG"));
}
