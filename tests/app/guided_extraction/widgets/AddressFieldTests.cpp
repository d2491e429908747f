/*
 * Drives the address field with key, mouse and menu actions and checks the suggestion list below
 * it: its rows, place, size and selection, and the text a commit leaves behind. The text in the
 * focused field is matched against the shared visit history, the items controller holds the
 * resulting rows, and Return, Enter, a click or Paste and Go ends in one action signal. Each test
 * begins with an empty history and the focus on a second line edit, so it has to record its visits
 * and focus the field itself.
 */
#include "TrovikCore/guided/DIRUvuz.h"
#include "ui/guided_extraction/ZRUGEAddressField.h"
#include "ui/guided_extraction/ZRUGEAddressFieldHistoryItemsController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// A window with the address field and something else to take the focus.
class AddressFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The history is shared by the whole process, so pages recorded by an earlier test would
        // otherwise turn up among this test's rows.
        DIRUvuz::shared().historyController.clearAll();
        auto* layout = new QVBoxLayout(&window);
        field = new ZRUGEAddressField(&window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.resize(600, 120);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Starting on the other field makes focusField() a real focus change; a field that already
        // had the focus would get no focus-in event.
        other->setFocus();
    }

    // Pages visited in this order; the history lists the latest first.
    static void visit(const QList<std::pair<QString, QString>>& pages)
    {
        for (const auto& [url, title] : pages)
            DIRUvuz::shared().historyController.recordVisit(QUrl(url), title);
    }
    void focusField()
    {
        // For a mouse reason QLineEdit does not select its whole text as it does for Tab, so keys
        // typed next are added to the text instead of replacing it.
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    }
    ZRUGEAddressFieldHistoryItemsController* list() { return field->itemsController(); }
    QStringList shownTitles()
    {
        QStringList titles;
        for (const ZRUGEAddressFieldHistoryItem& item : list()->items())
            titles.append(item.pageTitle());
        return titles;
    }
    QWidget* listWindow() { return list()->window(); }

    // Parent of both line edits and so their owner, which is why the pointers below are never
    // deleted here.
    QWidget window;
    ZRUGEAddressField* field = nullptr;
    QLineEdit* other = nullptr;
};
} // namespace

TEST_F(AddressFieldTest, TheTypedTextComesFirstThenUpToTenHistoryPagesLatestFirst)
{
    for (int page = 0; page < 14; ++page)
        visit({ { QStringLiteral("https://example.com/clip/%1").arg(page), QStringLiteral("Clip %1").arg(page) } });
    visit({ { QStringLiteral("https://example.com/untitled"), QString() }, { QStringLiteral("https://other.example/"), QStringLiteral("Other") } });

    field->setText(QStringLiteral("example.com"));
    focusField();
    QStringList expected { QStringLiteral("Open \"example.com\"..."), QStringLiteral("Untitled") };
    // Untitled takes one of the ten places, so nine clips, 13 down to 5, fill the rest and clips 4
    // to 0 drop out. Other is the latest visit of all, but its address does not contain the typed
    // text.
    for (int page = 13; page >= 5; --page)
        expected.append(QStringLiteral("Clip %1").arg(page));
    EXPECT_EQ(shownTitles(), expected) << "a newly focused field suggests for the text it holds";
    EXPECT_TRUE(list()->isShown());
    EXPECT_EQ(list()->selectedRow(), 0);
    // This page was recorded with an empty title and is shown under a substitute one, so its
    // address is checked as well.
    EXPECT_EQ(list()->items()[1].urlString(), QStringLiteral("https://example.com/untitled"));

    QTest::keyClicks(field, QStringLiteral("/clip/1"));
    // The text is now example.com/clip/1, which is also the beginning of clip/10 to clip/13. Clip
    // 1 comes last because it was visited before them, not because it matches better or worse.
    EXPECT_EQ(shownTitles(), (QStringList { "Open \"example.com/clip/1\"...", "Clip 13", "Clip 12", "Clip 11", "Clip 10", "Clip 1" }))
        << "every keystroke filters again";
    QTest::keyClicks(field, QStringLiteral("zzz"));
    EXPECT_EQ(shownTitles(), QStringList { "Open \"example.com/clip/1zzz\"..." });

    field->clear();
    QTest::keyClicks(field, QStringLiteral("nowhere"));
    EXPECT_EQ(shownTitles(), QStringList { "Open \"nowhere\"..." });
}

TEST_F(AddressFieldTest, SpacesAloneListThePagesWithoutATypedRowAndWithoutPagesNoList)
{
    focusField();
    // Spaces alone count as no text, so there is no typed row, and the empty history leaves
    // nothing else to show.
    QTest::keyClicks(field, QStringLiteral("  "));
    EXPECT_TRUE(list()->items().isEmpty());
    EXPECT_FALSE(list()->isShown());

    visit({ { QStringLiteral("https://example.com/a"), QStringLiteral("Big Buck Bunny") } });
    // A third space keeps the text blank. Blank text lets the pages through instead of filtering
    // them out, so the new page is listed without a typed row above it.
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(shownTitles(), QStringList { "Big Buck Bunny" });
    EXPECT_TRUE(list()->isShown());
}

TEST_F(AddressFieldTest, TheListHangsBelowTheFieldAsWideAsItAndAsHighAsItsRows)
{
    visit({ { QStringLiteral("https://example.com/1"), QStringLiteral("Page one") }, { QStringLiteral("https://example.com/2"), QStringLiteral("Page two") },
        { QStringLiteral("https://example.com/3"), QStringLiteral("Page three") } });
    focusField();
    QTest::keyClicks(field, QStringLiteral("page"));
    ASSERT_EQ(list()->items().size(), 4);
    const int s = ZRUGEAddressFieldHistoryItemsController::intercellSpacing;
    const QRect frame = listWindow()->geometry();
    // One row is covered by the fixed 60 and each further row adds 40 plus the spacing, even
    // though the typed row is only 24 high. Four rows give 180 + 3s here; the three rows further
    // down give 140 + 2s.
    EXPECT_EQ(frame.height(), 3 * (40 + s) + 60);
    EXPECT_EQ(frame.width(), field->width());
    EXPECT_EQ(frame.topLeft(), field->mapToGlobal(QPoint(0, field->height())));
    auto* table = listWindow()->findChild<QListView*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->visualRect(table->model()->index(0, 0)).height(), 24) << "the typed row";
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(table->visualRect(table->model()->index(row, 0)).height(), 40);
    // visualRect() is relative to the table, so it is shifted by the table's position before it is
    // compared with the window's height. QRect::bottom() is top + height - 1, hence the - 1 below.
    const QRect lastRow = table->visualRect(table->model()->index(3, 0)).translated(table->geometry().topLeft());
    EXPECT_LE(lastRow.bottom(), frame.height() - 1) << "no row is cut off";
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(listWindow()->grab().toImage().save(folder + QStringLiteral("/guided-extraction-address-suggestions.png"), "PNG"));

    // With everything selected the space replaces the word, which leaves blank text and so a list
    // of pages only.
    field->setSelection(0, int(field->text().size()));
    QTest::keyClick(field, Qt::Key_Space);
    ASSERT_EQ(list()->items().size(), 3) << "three pages, no typed row";
    EXPECT_EQ(listWindow()->height(), 2 * (40 + s) + 60);
    const QRect lastPage = table->visualRect(table->model()->index(2, 0)).translated(table->geometry().topLeft());
    EXPECT_LE(lastPage.bottom(), listWindow()->height() - 1);

    // Moving the window changes where the field is on the screen but not its position inside its
    // parent, so the list has to follow the window too. The wider window stretches the field
    // through the layout, and the list must take on the new width.
    window.move(window.pos() + QPoint(30, 20));
    window.resize(700, 120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listWindow()->geometry().topLeft() == field->mapToGlobal(QPoint(0, field->height())); }, 2000));
    EXPECT_EQ(listWindow()->width(), field->width());
}

TEST_F(AddressFieldTest, TheArrowKeysMoveThroughTheRowsWithoutWrappingAround)
{
    visit({ { QStringLiteral("https://example.com/1"), QStringLiteral("One") }, { QStringLiteral("https://example.com/2"), QStringLiteral("Two") } });
    focusField();
    QTest::keyClicks(field, QStringLiteral("example"));
    ASSERT_EQ(list()->items().size(), 3);
    struct Step {
        Qt::Key key;
        std::optional<int> selected;
    };
    // The typed row 0 is selected at first. Up stays on 0, two Downs reach row 2, a third Down
    // stays there because it is the last row, and Up goes back to 1.
    const Step steps[] = { { Qt::Key_Up, 0 }, { Qt::Key_Down, 1 }, { Qt::Key_Down, 2 }, { Qt::Key_Down, 2 }, { Qt::Key_Up, 1 } };
    for (const Step& step : steps) {
        QTest::keyClick(field, step.key);
        EXPECT_EQ(list()->selectedRow(), step.selected) << (step.key == Qt::Key_Up ? "up" : "down");
    }
    EXPECT_EQ(field->text(), QStringLiteral("example")) << "moving through the rows leaves the text alone";

    auto* table = listWindow()->findChild<QListView*>();
    // Row 1 was selected last, so Up counted from there would give 0; the expected 2 shows that an
    // empty selection starts from the far end. Likewise Down gives 0 below, not the 2 selected
    // just before.
    table->clearSelection();
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(list()->selectedRow(), 2) << "up with nothing selected takes the last row";
    table->clearSelection();
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(list()->selectedRow(), 0);
}

TEST_F(AddressFieldTest, ReturnEnterOrAClickCommitsOnceWithTheChosenRow)
{
    visit({ { QStringLiteral("https://example.com/older"), QStringLiteral("Older") }, { QStringLiteral("https://example.com/newer"), QStringLiteral("Newer") } });
    struct Case {
        const char* what;
        QString typed;
        std::function<void(ZRUGEAddressField*, ZRUGEAddressFieldHistoryItemsController*)> commit;
        QString text;
    };
    const Case cases[] = {
        { "Return on the typed row keeps the text as typed", QStringLiteral(" example "), [](ZRUGEAddressField* f, auto*) { QTest::keyClick(f, Qt::Key_Return); },
            QStringLiteral(" example ") },
        { "keypad Enter", QStringLiteral(" example "), [](ZRUGEAddressField* f, auto*) { QTest::keyClick(f, Qt::Key_Enter, Qt::KeypadModifier); }, QStringLiteral(" example ") },
        { "down, then Return on a page", QStringLiteral("example "),
            [](ZRUGEAddressField* f, auto*) {
                // Down goes from the typed row 0 to row 1, the latest page, and Return then puts
                // that page's address in place of the typed text.
                QTest::keyClick(f, Qt::Key_Down);
                QTest::keyClick(f, Qt::Key_Return);
            },
            QStringLiteral("https://example.com/newer") },
        { "a click on a page", QStringLiteral("example"),
            [](ZRUGEAddressField*, ZRUGEAddressFieldHistoryItemsController* l) {
                auto* table = l->window()->findChild<QListView*>();
                // Row 2 is the older page, after the typed row and the newer one. The click goes
                // to the viewport because visualRect() gives its coordinates.
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 0)).center());
            },
            QStringLiteral("https://example.com/older") },
    };
    for (const Case& test : cases) {
        // The previous case left its text in the field and its list hidden, so each case leaves
        // the field, empties it and focuses it anew.
        other->setFocus();
        field->clear();
        focusField();
        QTest::keyClicks(field, test.typed);
        ASSERT_EQ(list()->items().size(), 3) << test.what;
        // The spies are made after the typing, so they count only what the commit itself sends.
        QSignalSpy actions(field, &ZRUGEAddressField::action);
        QSignalSpy returns(field, &QLineEdit::returnPressed);
        QSignalSpy finished(field, &QLineEdit::editingFinished);
        test.commit(field, list());
        EXPECT_EQ(actions.count(), 1) << test.what;
        // A window that listened to these signals as well as to action would act twice on one
        // Return, so the field must keep both quiet.
        EXPECT_EQ(returns.count() + finished.count(), 0) << test.what << ": no second road to the window's action";
        EXPECT_EQ(field->text(), test.text) << test.what;
        EXPECT_FALSE(list()->isShown()) << test.what;
    }
}

TEST_F(AddressFieldTest, ReturnWithoutAListSendsTheActionWithTheTextUnchanged)
{
    focusField();
    QTest::keyClicks(field, QStringLiteral("nothing.example"));
    // A typed row is listed even without history, so the rows are emptied by hand. Return then has
    // no row to take a text from and must still send the action.
    list()->reload({});
    QSignalSpy actions(field, &ZRUGEAddressField::action);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(actions.count(), 1);
    EXPECT_EQ(field->text(), QStringLiteral("nothing.example"));
}

TEST_F(AddressFieldTest, LeavingTheFieldHidesTheListAndOtherWindowsKeysAreNotTaken)
{
    visit({ { QStringLiteral("https://example.com/1"), QStringLiteral("One") } });
    focusField();
    QTest::keyClicks(field, QStringLiteral("example"));
    ASSERT_TRUE(list()->isShown());
    EXPECT_FALSE(listWindow()->isActiveWindow()) << "the list never takes the focus";
    EXPECT_TRUE(field->hasFocus());

    other->setFocus();
    // Checked without waiting: the list has to be hidden by the time setFocus() returns.
    EXPECT_FALSE(list()->isShown());
    EXPECT_FALSE(field->isSuggesting());
    QSignalSpy actions(field, &ZRUGEAddressField::action);
    QTest::keyClicks(other, QStringLiteral("example"));
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(actions.count(), 0);
    EXPECT_FALSE(list()->isShown()) << "typing elsewhere shows no suggestions";
}

TEST_F(AddressFieldTest, PasteAndGoFollowsPasteInTheMenuAndCommitsThePastedText)
{
    QMenu withPaste;
    withPaste.addAction(QStringLiteral("Copy"));
    // The standard Qt line edit menu gives its Paste action this object name, so the handmade menu
    // resembles the real one.
    withPaste.addAction(QStringLiteral("Paste"))->setObjectName(QStringLiteral("edit-paste"));
    withPaste.addAction(QStringLiteral("Select All"));
    QStringList titles;
    for (const QAction* action : field->addPasteAndGo(&withPaste)->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList { "Copy", "Paste", "Paste and Go", "Select All" }));

    QMenu withoutPaste;
    withoutPaste.addAction(QStringLiteral("Copy"));
    // With no Paste to follow, the entry goes to the end of the menu.
    EXPECT_EQ(field->addPasteAndGo(&withoutPaste)->actions().constLast()->text(), QStringLiteral("Paste and Go"));

    // The caller owns the menu made by createStandardContextMenu(), and its actions go with it, so
    // it has to live until the trigger below.
    std::unique_ptr<QMenu> standard(field->addPasteAndGo(field->createStandardContextMenu()));
    const QList<QAction*> actions = standard->actions();
    const auto pasteAndGo = std::find_if(actions.begin(), actions.end(), [](const QAction* a) { return a->text() == QLatin1String("Paste and Go"); });
    ASSERT_NE(pasteAndGo, actions.end());
    // The next check looks at the action one place earlier, which does not exist for the first
    // one.
    ASSERT_NE(pasteAndGo, actions.begin());
    // Qt's own text has a mnemonic mark and can carry a shortcut after the word, so only its
    // beginning is compared.
    EXPECT_TRUE((*(pasteAndGo - 1))->text().startsWith(QStringLiteral("&Paste"))) << "right after the field's own Paste";

    focusField();
    // The field is still empty here, so after the paste its text must equal the clipboard's
    // exactly.
    QApplication::clipboard()->setText(QStringLiteral("127.0.0.1:8080/pasted"));
    QSignalSpy committed(field, &ZRUGEAddressField::action);
    (*pasteAndGo)->trigger();
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(field->text(), QStringLiteral("127.0.0.1:8080/pasted"));
}
