/*
 * Exercises subtitle saving and the context menu of the result lists in a browser window that
 * loads loopback pages. A track goes from the served page to the resource processor, shows up in
 * the toolbar badge and the subtitles menu, and ends as a file in a temporary folder, where the
 * tests read it back. For the context menu a replaced runner triggers an item by its text, so no
 * menu waits for a user. Beeps are counted through a replaced hook, and the scripted alerts and
 * engine tell what was asked and queued. These hooks are static, so tearing down has to reset them
 * for the next test.
 */
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEDownloadInfoCellView.h"
#include "ui/guided_extraction/ZRUGEResultsList.h"
#include "ui/guided_extraction/ZRUGEResultsTableMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

namespace {
// WebVTT puts a period before the milliseconds and SRT a comma, so the separator in the saved file
// tells a converted track from a copied one.
const QByteArray webVTT = "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nHello there\n";
// Compared byte for byte with the saved file, to show that a track kept in its own format is not
// rewritten.
const QByteArray styled = "[Script Info]\nTitle: Styled\nScriptType: v4.00+\n\n[Events]\n"
                          "Format: Layer, Start, End, Style, Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,Hi\n";

// Adds the download folder and the beep counter to the window fixture. GoogleTest builds a new
// fixture object for each test, so the folder starts empty and the counter at zero.
class GuidedExtractionExtrasTest : public GuidedExtractionTest {
protected:
    void SetUp() override
    {
        GuidedExtractionTest::SetUp();
        ASSERT_TRUE(downloads.isValid());
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(downloads.path()));
        // The lambda writes to this fixture, so it must not stay installed after the fixture is
        // gone; TearDown() removes it.
        ZRGuidedExtractionWindowController::setBeep([this] { ++beeps; });
    }
    void TearDown() override
    {
        // Both hooks can hold references into the fixture or into a test's finished locals. They
        // are removed first, before the base class takes the window down.
        ZRGuidedExtractionWindowController::setBeep(nullptr);
        ZRUGEResultsTableMenu::setMenuRunner(nullptr);
        // The preference is static and outlives the test that sets it; left on, it would change
        // the file formats the next test expects.
        ZREnginePreferences::keepOriginalSubtitlesFormat.set(false);
        GuidedExtractionTest::TearDown();
    }

    // Matches the whole text of an item. A miss is recorded as a non-fatal failure and gives null,
    // which choose() tests for before it triggers anything.
    static QAction* action(QMenu* menu, const QString& text)
    {
        for (QAction* candidate : menu->actions())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }
    // Sorted by name, so comparisons with a literal list do not depend on the order of the file
    // system.
    QStringList savedFiles() const { return QDir(downloads.path()).entryList(QDir::Files, QDir::Name); }
    // A file that is missing or cannot be opened reads as empty, which makes the content checks
    // fail instead of stopping the test.
    QByteArray saved(const QString& name) const
    {
        QFile file(downloads.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir downloads;
    int beeps = 0;
};

// Takes one page with three tracks through one window: a track recognised by its content, one that
// is not subtitles at all, and one kept in its own format. The steps build on each other, with the
// badge going 3, 2, 2, 1, 0.
TEST_F(GuidedExtractionExtrasTest, SubtitlesAreSavedUnderThePageTitleAndSniffedWhereTheAddressLies)
{
    server.serveBytes(QStringLiteral("/clip.webm"), QByteArray(1024, 'w'), "video/webm");
    server.serveBytes(QStringLiteral("/english.php"), webVTT, "text/plain");
    server.serveBytes(QStringLiteral("/styled.ass"), styled, "text/plain");
    // An HTML page where subtitles should be, with an address that does not give it away either.
    server.serveBytes(QStringLiteral("/broken.php"), "<!DOCTYPE html><html><body>Not here</body></html>", "text/html");
    // The slash in the title is there on purpose: it cannot be part of a file name, and the saved
    // names below have a colon in its place.
    servePage(QStringLiteral("/talk.html"),
        "<html><head><title>Talks / Episode 1</title></head><body><video src='/clip.webm'>"
        "<track kind='subtitles' src='/english.php' label='English' srclang='en'>"
        "<track kind='subtitles' src='/styled.ass' label='Styled' srclang='de'>"
        "<track kind='subtitles' src='/broken.php' label='Broken' srclang='fr'>"
        "</video></body></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/talk.html"));
    UGEResourceProcessor* processor = controller.resourceProcessor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->subtitleItems().size() == 3; }, 20000));
    // Gives late reports time to arrive, so that the badge is compared with the final number of
    // tracks.
    settle(500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.subtitlesToolbarButton()->badge() == 3; }, 5000));

    // Made without a parent, so the pointer owns it. The same menu serves the later downloads too,
    // even after its first track has left the list.
    std::unique_ptr<QMenu> menu(controller.subtitlesMenu(nullptr));
    // Turns separators into "-", so one comparison covers the texts, their order and the place of
    // the separator.
    const QStringList titles = [&] {
        QStringList texts;
        for (QAction* item : menu->actions())
            texts.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        return texts;
    }();
    EXPECT_EQ(titles, (QStringList { QStringLiteral("Download 'english.php'"), QStringLiteral("Download 'styled.ass'"),
                          QStringLiteral("Download 'broken.php'"), QStringLiteral("-"), QStringLiteral("Clear") }));

    // Its address says nothing known: the content says WebVTT, and it is saved converted, as SRT.
    action(menu.get(), QStringLiteral("Download 'english.php'"))->trigger();
    const QString converted = QStringLiteral("Talks : Episode 1.srt");
    // The file and the badge are awaited together, because a file name alone does not show that
    // the download has finished and the track has been taken off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedFiles().contains(converted) && controller.subtitlesToolbarButton()->badge() == 2; }, 20000))
        << savedFiles().join(u' ').toStdString();
    EXPECT_TRUE(saved(converted).contains("00:00:01,000 --> 00:00:02,500")) << saved(converted).toStdString();
    EXPECT_TRUE(saved(converted).contains("Hello there"));
    EXPECT_EQ(processor->subtitleItems().size(), 2) << "a saved track leaves the list";

    // Content in no format known: a beep, no file, and the track stays to be tried again.
    action(menu.get(), QStringLiteral("Download 'broken.php'"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return beeps == 1; }, 20000));
    // The checks that follow expect no change, so a late file or a late removal first gets time to
    // show itself.
    settle(300);
    EXPECT_EQ(savedFiles(), QStringList { converted });
    EXPECT_EQ(processor->subtitleItems().size(), 2);
    EXPECT_EQ(controller.subtitlesToolbarButton()->badge(), 2);

    // Kept in its own format, by the one extension table; the name taken gets a number.
    ZREnginePreferences::keepOriginalSubtitlesFormat.set(true);
    // The extension differs from that of the file already saved: "Talks : Episode 1.srt" and
    // "Talks : Episode 1.ass" can stand side by side, so the name needs no number here.
    action(menu.get(), QStringLiteral("Download 'styled.ass'"))->trigger();
    // The name is taken at once; the track is in it once the badge drops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.subtitlesToolbarButton()->badge() == 1; }, 20000));
    EXPECT_EQ(savedFiles().size(), 2);
    EXPECT_EQ(saved(QStringLiteral("Talks : Episode 1.ass")), styled);
    // Covers the failed track as well: it was announced by the beep and not by an alert.
    EXPECT_TRUE(alerts->asked().isEmpty()) << alerts->askedMessages().join(u' ').toStdString();

    // Clear forgets the rest; the next menu has nothing to offer.
    controller._clearSubtitles();
    EXPECT_EQ(controller.subtitlesToolbarButton()->badge(), 0);
    // A new menu is built because the first one still holds the items it was made with.
    std::unique_ptr<QMenu> empty(controller.subtitlesMenu(nullptr));
    ASSERT_EQ(empty->actions().size(), 1);
    EXPECT_EQ(empty->actions().first()->text(), QStringLiteral("No Subtitles"));
    EXPECT_FALSE(empty->actions().first()->isEnabled());
}

// Calls the static path function directly, without a window or a server, so only the title, the
// format and the preference decide the result.
TEST_F(GuidedExtractionExtrasTest, SubtitleFileNamesFollowThePageTitleAndTheOneExtensionTable)
{
    // With the preference on, "ass" and "ttml" keep their extensions, while "vtt" and "php" still
    // become .srt; with it off, "ass" becomes .srt too. In the title "../../etc/passwd" the
    // slashes turn into colons and the leading dots go, which leaves ":..:etc:passwd.srt". An
    // empty title gives "Untitled".
    const struct {
        const char* title;
        const char* format;
        bool keepOriginal;
        const char* name;
    } cases[] = {
        { "Talks / Episode 1", "ass", true, "Talks : Episode 1.ass" },
        { "Plain", "ass", false, "Plain.srt" },
        { "Plain", "vtt", true, "Plain.srt" },
        { "Plain", "ttml", true, "Plain.ttml" },
        { "Plain", "php", true, "Plain.srt" },
        // One segment inside the download folder, whatever the page calls itself.
        { "../../etc/passwd", "srt", true, ":..:etc:passwd.srt" },
        { "", "srt", false, "Untitled.srt" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.title);
        ZREnginePreferences::keepOriginalSubtitlesFormat.set(testCase.keepOriginal);
        UGESubtitleItem item(QUrl(QStringLiteral("http://127.0.0.1/track")), { QUrl(QStringLiteral("http://127.0.0.1/")), QString::fromUtf8(testCase.title) });
        item.format = QString::fromLatin1(testCase.format);
        const QString path = ZRGuidedExtractionWindowController::subtitleDestinationPath(item);
        // The folder must be exactly the download folder. Checking the file name alone would miss
        // a title that had added a directory to the path.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
        EXPECT_EQ(QFileInfo(path).fileName(), QString::fromUtf8(testCase.name));
    }
}

// Builds on the subtitle fixture for its action() lookup and beep counter, and adds a way to
// right-click a row and pick an item.
class GuidedExtractionTableMenuTest : public GuidedExtractionExtrasTest {
protected:
    // Opens the menu on `row` of `list` (or below the last row) and chooses `item` in it.
    void choose(ZRUGEResultsList* list, int row, const QString& item)
    {
        // The runner refers to the arguments of this call. That works because sendEvent() below
        // delivers the click before choose() returns; each call installs its own runner.
        ZRUGEResultsTableMenu::setMenuRunner([&](QMenu& menu, const QPoint&) {
            if (QAction* chosen = action(&menu, item))
                chosen->trigger();
        });
        // A row at or past the count has no item to aim at, so the click lands 3 pixels above the
        // bottom of the viewport. This is below the rows as long as the list is short.
        const QPoint point = row < list->count() ? list->visualItemRect(list->item(row)).center()
                                                 : QPoint(10, list->viewport()->height() - 3);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
        // Sent to the viewport, since the point is in viewport coordinates and this is where Qt
        // delivers mouse input for a scrolling view.
        QApplication::sendEvent(list->viewport(), &event);
    }
    // Names in the order the lists show them, after the search has been applied; content() has the
    // items the search hides as well.
    static QStringList listedNames()
    {
        QStringList names;
        for (const auto& item : ZRGuidedExtractionWindowController::shared()->linksController()->arrangedObjects())
            names.append(item->displayName());
        return names;
    }
};

// Runs removing, renaming and queueing through the menu, one after the other on the same results.
// Three results become two after the removal and one after the queueing, and the last part then
// shows that nothing else is touched.
TEST_F(GuidedExtractionTableMenuTest, TheContextMenuActsOnTheClickedRowOfTheFilteredList)
{
    QByteArray html = "<html><head><title>Woods</title></head><body>";
    // "pine" is also the start of "pinecone" but not part of "lake". Searching for it shifts the
    // rows, so row 1 is pine in the full list and pinecone in the filtered one.
    for (const char* name : { "lake", "pine", "pinecone" }) {
        server.serveBytes(QStringLiteral("/%1.mp4").arg(QLatin1String(name)), QByteArray(2048, 'c'), "video/mp4");
        html += QByteArray("<video preload='auto' src='/") + name + ".mp4'></video>";
    }
    servePage(QStringLiteral("/colours.html"), html + "</body></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/colours.html"));
    ASSERT_TRUE(waitForResults(3));
    settle(500);
    ZRUGEResultsList* list = controller.sidebarList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // In a known order: lake, pine, pinecone.
    QList<ZRUGELinksController::Item> content = controller.linksController()->content();
    // Sorting by address path makes the rows independent of the order in which the page's videos
    // were found.
    std::sort(content.begin(), content.end(), [](const auto& a, const auto& b) { return a->url().path() < b->url().path(); });
    controller.linksController()->setContent(content);
    const QStringList found = listedNames();
    ASSERT_EQ(found.size(), 3);

    // With a search, rows are those of the filtered list: "pine" keeps the last two.
    controller.searchField()->setText(QStringLiteral("pine"));
    ASSERT_EQ(list->count(), 2);
    const QString second = listedNames().at(1);
    EXPECT_NE(second, found.at(1)) << "the filtered row differs from the unfiltered one";
    // The current row is deliberately not the one clicked, so a menu acting on the current row
    // would remove the wrong item.
    list->setCurrentRow(0);
    choose(list, 1, QStringLiteral("Remove"));
    // The row closes up before it goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedNames().size() == 1; }, 10000));
    EXPECT_FALSE(listedNames().contains(second)) << "the clicked row went, not the current one";
    // Three found, one removed: lake is hidden by the search but still in the content, next to
    // pine.
    EXPECT_EQ(controller.linksController()->content().size(), 2);

    const QString first = listedNames().at(0);
    // The answer has to be in place before the menu item is chosen, because the alert is asked and
    // answered while choose() runs.
    alerts->answer(ZRAlertFirstButtonReturn, false, QStringLiteral("Crimson"));
    choose(list, 0, QStringLiteral("Rename..."));
    ASSERT_FALSE(alerts->asked().isEmpty());
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Enter new name:"));
    // The field starts out with the present name, so the user edits it instead of typing it anew.
    EXPECT_EQ(alerts->lastAlert().accessoryTextField, std::optional<QString>(first));
    EXPECT_EQ(listedNames(), QStringList { QStringLiteral("Crimson") });
    EXPECT_EQ(list->infoCell(0)->nameText(), QStringLiteral("Crimson")) << "the list shows the new name";

    // An empty name keeps the old one.
    alerts->answer(ZRAlertFirstButtonReturn, false, QString());
    choose(list, 0, QStringLiteral("Rename..."));
    EXPECT_EQ(listedNames(), QStringList { QStringLiteral("Crimson") });

    // The links popover's list has the same menu.
    controller.showExtractedLinksPopover();
    ZRUGEResultsList* popoverList = controller.extractedLinksPopoverList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popoverList->window()));
    // The search still applies here: the content has two items, but only the renamed one matches.
    ASSERT_EQ(popoverList->count(), 1);
    EXPECT_EQ(popoverList->infoCell(0)->nameText(), QStringLiteral("Crimson"));
    choose(popoverList, 0, QStringLiteral("Add to Queue"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->addedBatches.size() == 1; }, 5000));
    ASSERT_EQ(engine->addedBatches.first().size(), 1);
    // The new name travels with the item into the queue as its title, in place of the one it had
    // from the page.
    EXPECT_EQ(engine->addedBatches.first().first()->metadata().title, QStringLiteral("Crimson"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.linksController()->content().size() == 1; }, 5000));

    // Below the last row every item only beeps.
    controller.searchField()->clear();
    // With the search gone, the one item left is lake, which the filter had hidden since the first
    // step.
    ASSERT_EQ(list->count(), 1);
    const int askedBefore = int(alerts->asked().size());
    // Row 5 is past the single row, so choose() clicks the empty area. Three items give three
    // beeps, and the content, the alerts and the queue must stay as they were.
    for (const char* item : { "Add to Queue", "Rename...", "Remove" })
        choose(list, 5, QString::fromLatin1(item));
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(controller.linksController()->content().size(), 1);
    EXPECT_EQ(alerts->asked().size(), askedBefore);
    EXPECT_EQ(engine->addedBatches.size(), 1);
}

// Opens one window with an older system version in the environment and a second one without it,
// and sends both the same click.
TEST_F(GuidedExtractionTableMenuTest, BeforeVersion26TheListsHaveNoContextMenu)
{
    // Needed only while the window is being made, and removed right after. The lists of that
    // window still show no menu later, although the variable is gone by the time they are clicked.
    qputenv("TROVIK_SYSTEM_VERSION", "14.6");
    servePage(QStringLiteral("/empty.html"), "<html><head><title>Empty</title></head><body>Nothing</body></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/empty.html"));
    qunsetenv("TROVIK_SYSTEM_VERSION");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    int menus = 0;
    // Counts the menus instead of showing them. The counter is a local, which is one more reason
    // for TearDown() to take the runner away.
    ZRUGEResultsTableMenu::setMenuRunner([&](QMenu&, const QPoint&) { ++menus; });
    for (ZRUGEResultsList* list : { controller.sidebarList(), controller.extractedLinksPopoverList() }) {
        const QPoint point(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list->viewport(), &event);
    }
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(beeps, 0);

    // From 26 on, the same click below the rows opens the menu.
    ZRGuidedExtractionWindowController::setShared(nullptr);
    // The first controller has been dropped, so this call gets a window made without the variable
    // set.
    ZRGuidedExtractionWindowController& later = open(QStringLiteral("/empty.html"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(later.window()));
    const QPoint point(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, later.sidebarList()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(later.sidebarList()->viewport(), &event);
    // The counter was 0 after the clicks on both older lists, so this one menu belongs to the new
    // window.
    EXPECT_EQ(menus, 1);
}
} // namespace
