/*
 * Exercises the dock menu, the main window's add button and the desktop launcher's actions, which
 * lead to the same commands. The fixture adds a recording engine and an empty clipboard to
 * MenuTest. Tests put text on the clipboard, trigger an item by its position and look at the links
 * the engine received or the window that opened. Positions 0, 1 and 2 tie the menu to the launcher
 * file's action list, so reordering one side means changing the other and the indices used here.
 */
#include "app/IntakeRecordingEngine.h"
#include "delegate/MenuTestsSupport.h"

#include "ZRMainMenu.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/main_window/ZRMainWindow.h"
#include "ui/main_window/ZRMainWindowContentView.h"
#include "ui/util/ZROpenURLsController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolButton>
#include <QFile>
#include <QMap>

namespace {
// "group/key" to value; desktop entries are not INI files (";" separates list items).
QMap<QString, QString> readDesktopEntry(const QString& path)
{
    QFile file(path);
    // A fatal assertion cannot be used in a function that returns a value. If the file does not
    // open, the map stays empty and the lookups give empty strings.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    QMap<QString, QString> values;
    QString group;
    // A header such as "[Desktop Entry]" sets the group, and a following "Actions=a;b;" is stored
    // as "Desktop Entry/Actions" with the value "a;b;". The split is at the first "=", so later
    // ones stay in the value. Lines without "=" or with nothing before it are dropped.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'[') && line.endsWith(u']'))
            group = line.mid(1, line.size() - 2);
        else if (const qsizetype equals = line.indexOf(u'='); equals > 0)
            values.insert(group + u'/' + line.left(equals), line.mid(equals + 1));
    }
    return values;
}

class MenuDock : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        engine = &IntakeRecordingEngine::install();
        // The clipboard outlives a single test, so a link left by an earlier one could be picked
        // up here.
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override
    {
        // Its window must go while the application still runs.
        ZRGuidedExtractionWindowController::setShared(nullptr);
        MenuTest::TearDown();
    }

    // The caller owns the menu, which must live until trigger() returns. A failed assertion ends
    // just this helper; the test goes on with nothing triggered.
    void chooseDockItem(int index)
    {
        std::unique_ptr<QMenu> menu(delegate->applicationDockMenu());
        ASSERT_GT(menu->actions().size(), index);
        menu->actions().at(index)->trigger();
    }

    IntakeRecordingEngine* engine = nullptr;
};
} // namespace

TEST_F(MenuDock, OffersThreeItemsInOrderEachTimeAnew)
{
    // Both menus are held at the same time. Were the first one freed early, the second could reuse
    // its address and the comparison would say nothing.
    std::unique_ptr<QMenu> first(delegate->applicationDockMenu());
    std::unique_ptr<QMenu> second(delegate->applicationDockMenu());
    EXPECT_NE(first.get(), second.get());
    QStringList titles;
    for (QAction* item : first->actions()) {
        titles.append(item->text());
        EXPECT_TRUE(item->icon().isNull());
    }
    EXPECT_EQ(titles, (QStringList { "Add From Clipboard...", "User-Guided Extraction...", "Show Login Browser..." }));
}

TEST_F(MenuDock, AddFromPasteboardHandsOverTheLinks)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1/video"));
    chooseDockItem(0);
    ASSERT_EQ(engine->processedLinks().size(), 1);
    EXPECT_EQ(engine->processedLinks().at(0), (QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1/video")) }));
    ZROpenURLsController* sheet = ZRMainMenu::of(*delegate).openURLsController();
    // The sheet may have no window yet, and a null window counts as not shown. A usable link must
    // go to the engine without opening the sheet.
    EXPECT_FALSE(sheet->openWindow() && sheet->openWindow()->isVisible());
}

TEST_F(MenuDock, AddFromPasteboardWithNothingUsableOpensTheEmptySheet)
{
    ZROpenURLsController* sheet = ZRMainMenu::of(*delegate).openURLsController();
    // Old text is planted to show that the sheet is emptied when it opens, and that the unusable
    // clipboard text is not put in its place.
    sheet->textView()->setPlainText(QStringLiteral("left over from last time"));
    QGuiApplication::clipboard()->setText(QStringLiteral("no links here"));

    chooseDockItem(0);

    EXPECT_TRUE(engine->processedLinks().isEmpty());
    EXPECT_TRUE(sheet->openWindow()->isVisible());
    EXPECT_TRUE(sheet->textView()->toPlainText().isEmpty());
}

TEST_F(MenuDock, TheMainWindowsAddButtonTakesTheClipboardOrOpensTheEmptySheet)
{
    auto* content = qobject_cast<ZRMainWindowContentView*>(delegate->mainWindow()->centralWidget());
    ASSERT_NE(content, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1/video"));
    // The button takes the same path as dock item 0: links go straight to the engine, anything
    // else opens the sheet.
    content->loadFromPasteboardButton()->click();
    ASSERT_EQ(engine->processedLinks().size(), 1);
    EXPECT_EQ(engine->processedLinks().at(0), (QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1/video")) }));

    ZROpenURLsController* sheet = ZRMainMenu::of(*delegate).openURLsController();
    EXPECT_FALSE(sheet->openWindow() && sheet->openWindow()->isVisible());
    QGuiApplication::clipboard()->setText(QStringLiteral("no links here"));
    content->loadFromPasteboardButton()->click();
    // Still the one entry from the first click; text without a link hands nothing to the engine.
    EXPECT_EQ(engine->processedLinks().size(), 1);
    ASSERT_TRUE(sheet->openWindow());
    EXPECT_TRUE(sheet->openWindow()->isVisible());
    sheet->openWindow()->close();
}

TEST_F(MenuDock, UserGuidedExtractionShowsItsWindow)
{
    // The shared controller set up by this item is dropped again in TearDown, together with its
    // window.
    chooseDockItem(1);
    ASSERT_NE(ZRGuidedExtractionWindowController::shared(), nullptr);
    ASSERT_NE(ZRGuidedExtractionWindowController::shared()->window(), nullptr);
    EXPECT_TRUE(ZRGuidedExtractionWindowController::shared()->window()->isVisible());
}

TEST_F(MenuDock, LoginBrowserAsksForTheAddress)
{
    // The response is set first because the prompt asks while the item is being triggered. The
    // test is about the question, not about loading a page.
    alerts->setDefaultResponse(ZRAlertSecondButtonReturn);
    chooseDockItem(2);
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Enter URL to load:"));
}

TEST_F(MenuDock, LauncherActionsRunTheSameItems)
{
    const QMap<QString, QString> entry = readDesktopEntry(testDataPath(QStringLiteral("../../../resources/trovik.desktop")));
    // A closing ";" after the last action would otherwise produce an empty fourth entry.
    const QStringList actions = entry.value(QStringLiteral("Desktop Entry/Actions")).split(u';', Qt::SkipEmptyParts);
    ASSERT_EQ(actions, (QStringList { "add-from-pasteboard", "user-guided-extraction", "login-browser" }));

    std::unique_ptr<QMenu> menu(delegate->applicationDockMenu());
    // The position links the two lists: action 0, "add-from-pasteboard", is looked up in "Desktop
    // Action add-from-pasteboard", and its name must equal the text of menu item 0.
    for (qsizetype index = 0; index < actions.size(); ++index) {
        const QString group = QStringLiteral("Desktop Action ") + actions.at(index);
        EXPECT_EQ(entry.value(group + QStringLiteral("/Name")), menu->actions().at(index)->text());
        // The command must split into exactly three words, so an extra argument or a double space
        // in the launcher file fails here.
        const QStringList command = entry.value(group + QStringLiteral("/Exec")).split(u' ');
        EXPECT_EQ(command, (QStringList { "trovik", ZRAppDelegate::dockMenuActionSwitch, actions.at(index) }));
    }

    // A later launch with the switch runs the item.
    QGuiApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1/clip"));
    delegate->handleArgumentsFromAnotherLaunch({ "trovik", ZRAppDelegate::dockMenuActionSwitch, "add-from-pasteboard" }, QString());
    ASSERT_EQ(engine->processedLinks().size(), 1);
    EXPECT_EQ(engine->processedLinks().at(0).at(0), QUrl(QStringLiteral("http://127.0.0.1/clip")));
    // An unknown action name is refused with false instead of falling back to some item.
    EXPECT_FALSE(delegate->performDockMenuAction(QStringLiteral("format-disk")));
}
