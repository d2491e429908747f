/*
 * Checks how the destination pane edits, validates and stores the file name format, and how the
 * settings window reacts while a format is refused. Text put into the field stays there until an
 * insertion, a reset, a save or a successful validation writes it. A format without a title is
 * refused, and the alert follows later from the event loop, so the tests run that loop before they
 * look at it. Stored values and the count of posted notifications are compared separately, because
 * some writes post and others do not.
 */
#include "preferences/SettingsTestSupport.h"

#include "ScriptedAlertPresenter.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadRowServices.h"
#include "ui/preferences/ZRFilePreferencesViewController+TextField.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Pane = ZRFilePreferencesViewController;
using Tokens = FileNameTokenizer::Tokens;
using TokenAttachment = Pane::TokenAttachment;

const QString formatKey = QStringLiteral("fileNameFormat");

// Each test gets its own pane and its own observer, so the count of posts begins at zero.
class DestinationPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts = &ScriptedAlertPresenter::install();
        pane.loadPreferences();
        pane.show();
        pane.activateWindow();
        // Focus changes reach a widget only in an active window, and the tests of leaving the
        // field depend on them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    }

    Pane::TextField* field() const { return pane.findChild<Pane::TextField*>(); }
    // Searches the menu of the pane's push button by its exact visible text. The result is null if
    // nothing matches, so titles of tokens are taken from localizedName.
    QAction* menuItem(const QString& title) const
    {
        const QList<QAction*> items = pane.findChild<QPushButton*>()->menu()->actions();
        for (QAction* item : items) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    }
    // Fills the field without storing anything. Tests that need a known stored value call
    // savePreferences afterwards.
    void startEditing(const QString& format)
    {
        field()->setFileFormat(format);
        field()->setFocus();
        field()->setEditing(true);
    }

    ScriptedAlertPresenter* alerts = nullptr;
    Pane pane;
    RecordingObserver formatChanges { Pane::fileNameFormatDidChangeNotification };
};
} // namespace

TEST_F(DestinationPane, ShowsTheStoredFormatAsPillsAndOffersEveryTokenThenReset)
{
    EXPECT_EQ(pane.paneIdentifier(), QStringLiteral("com.maroveld.destination.settings.pane"));
    EXPECT_EQ(TokenAttachment::tokens(*field()->document()), (QList<Tokens> { Tokens::PlaylistInfoFull, Tokens::Title }));
    // Each pill is one object replacement character in the text. With those taken out, only the
    // literal part between the two pills remains.
    EXPECT_EQ(field()->toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral(" - "));

    QStringList titles;
    // A separator with a text counts as a heading and keeps that text; only one without text
    // becomes a dash.
    for (QAction* item : pane.findChild<QPushButton*>()->menu()->actions())
        titles << (item->isSeparator() && item->text().isEmpty() ? QStringLiteral("—") : item->text());
    QStringList expected { QStringLiteral("Placeholders") };
    for (const Tokens token : FileNameTokenizer::allCases())
        expected << FileNameTokenizer::localizedName(token);
    expected << QStringLiteral("—") << QStringLiteral("Reset");
    EXPECT_EQ(titles, expected);

    // Loading again must rebuild the menu or leave it alone, not append a second set of entries.
    pane.loadPreferences();
    EXPECT_EQ(pane.findChild<QPushButton*>()->menu()->actions().size(), expected.size());
}

TEST_F(DestinationPane, InsertingATokenSavesAtOncePostsOnceAndNeedsNoTitle)
{
    startEditing(QStringLiteral("<__site__> "));
    menuItem(FileNameTokenizer::localizedName(Tokens::Duration))->trigger();
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__site__> <__duration__>"));
    EXPECT_EQ(formatChanges.posts, 1);
    EXPECT_TRUE(alerts->asked().isEmpty());

    // Not editing: the pill goes at the end.
    field()->setEditing(false);
    // With the cursor at the start, a pill inserted at the cursor would come out in front, so the
    // expected result tells the two places apart.
    field()->moveCursor(QTextCursor::Start);
    menuItem(FileNameTokenizer::localizedName(Tokens::Title))->trigger();
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__site__> <__duration__><__title__>"));
    EXPECT_EQ(formatChanges.posts, 2);
}

TEST_F(DestinationPane, ResetWritesTheDefaultFormatAndPostsNothing)
{
    startEditing(QStringLiteral("<__title__> x"));
    menuItem(QStringLiteral("Reset"))->trigger();
    // The reset is stored at once, like an insertion, but unlike an insertion it posts nothing.
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__playlist_info_full__> - <__title__>"));
    EXPECT_EQ(field()->fileFormatRawRepresentation(), QStringLiteral("<__playlist_info_full__> - <__title__>"));
    EXPECT_EQ(formatChanges.posts, 0);
}

TEST_F(DestinationPane, TheOriginalNameTokenIsInsertedOnlyAfterConfirmation)
{
    startEditing(QStringLiteral("<__title__>"));
    // Stores a known format first, so that the check after Cancel can show it unchanged. This save
    // posts nothing, as the count of zero below confirms.
    pane.savePreferences();
    // The answer has to be scripted before the trigger, because the question is asked inside it.
    // The first button is Cancel and the second is Continue.
    alerts->answer(ZRAlertFirstButtonReturn);
    menuItem(FileNameTokenizer::localizedName(Tokens::OriginalName))->trigger();
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { "Cancel", "Continue" }));
    EXPECT_EQ(alerts->lastAlert().informativeText, QStringLiteral("For example, value of this for all YouTube videos will be videoplayback."));
    EXPECT_EQ(field()->fileFormatRawRepresentation(), QStringLiteral("<__title__>"));
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__title__>"));
    EXPECT_EQ(formatChanges.posts, 0);

    alerts->answer(ZRAlertSecondButtonReturn);
    menuItem(FileNameTokenizer::localizedName(Tokens::OriginalName))->trigger();
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__title__><__original_name__>"));
    EXPECT_EQ(formatChanges.posts, 1);
}

TEST_F(DestinationPane, AnEditWithoutTitleIsRefusedUntilATitlePillIsThere)
{
    startEditing(QStringLiteral("<__title__>"));
    pane.savePreferences();
    // A typed literal is no title.
    startEditing(QStringLiteral("<__site__> "));
    // Typed characters look like a token in the raw format but make no pill, and validation counts
    // only pills.
    QTest::keyClicks(field(), QStringLiteral("<__title__>"));

    EXPECT_FALSE(pane.validateEditing());
    EXPECT_TRUE(alerts->asked().isEmpty());   // asked after the refusal has returned
    // Lets the queued alert run.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts->askedMessages(), QStringList { "The file name format must contain title." });
    EXPECT_EQ(alerts->lastAlert().informativeText, QStringLiteral("The information in the format is insufficient."));
    // The first title is the typed text, the second a pill added by the refusal. That pill is why
    // the same call succeeds below without another edit.
    EXPECT_EQ(field()->fileFormatRawRepresentation(), QStringLiteral("<__site__> <__title__><__title__>"));
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__title__>"));
    EXPECT_EQ(formatChanges.posts, 0);

    EXPECT_TRUE(pane.validateEditing());
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__site__> <__title__><__title__>"));
    EXPECT_EQ(formatChanges.posts, 1);
}

TEST_F(DestinationPane, AFormatWithOnlyTheOriginalNameIsValid)
{
    // The original name can stand in for the title, so no alert and no added pill are expected.
    startEditing(QStringLiteral("<__original_name__>"));
    EXPECT_TRUE(pane.validateEditing());
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__original_name__>"));
    EXPECT_EQ(formatChanges.posts, 1);
}

TEST_F(DestinationPane, LeavingTheFieldEndsTheEdit)
{
    QCheckBox* other = pane.findChild<QCheckBox*>(QStringLiteral("toggleSortByHost"));
    // An empty format is refused when focus leaves. The field then gets the focus back together
    // with a title pill, and the second attempt to leave stores just that.
    startEditing(QString());
    other->setFocus(Qt::TabFocusReason);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts->askedMessages(), QStringList { "The file name format must contain title." });
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_EQ(TokenAttachment::tokens(*field()->document()), QList<Tokens> { Tokens::Title });

    // No event loop is needed this time, since a valid format is stored during the focus change
    // itself.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__title__>"));
    EXPECT_EQ(formatChanges.posts, 1);
}

TEST_F(DestinationPane, CheckBoxesWriteTheirSettingsAtOnce)
{
    const struct {
        const char* box;
        const char* key;
    } cases[] = {
        { "toggleSortByHost", "sortFilesByHost" },
        { "toggleSortByPlaylist", "sortFilesByPlaylist" },
        { "toggleSavingExternalMetadataFile", "writeMetadataIntoExternalFile" },
        { "toggleSaveThumbnails", "saveThumbnails" },
    };
    for (const auto& c : cases) {
        QCheckBox* box = pane.findChild<QCheckBox*>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr) << c.box;
        // Two clicks check both directions. The first expects true, so each setting has to start
        // switched off.
        box->click();
        EXPECT_TRUE(storedSetting(QString::fromLatin1(c.key)).toBool()) << c.key;
        box->click();
        EXPECT_FALSE(storedSetting(QString::fromLatin1(c.key)).toBool()) << c.key;
    }
}

TEST(DestinationPaneInWindow, TheWindowStaysOnThePaneWhileItsFormatIsRefused)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    auto* destination = new Pane;
    auto* postprocessing = new ZRPreferencePaneViewController;
    // The outer list holds groups of panes; here each pane forms a group of its own.
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController({ { destination }, { postprocessing } });
    window->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* field = destination->findChild<Pane::TextField*>();
    field->setFileFormat(QStringLiteral("<__site__>"));
    field->setFocus();
    field->setEditing(true);

    // Changing the pane and closing the window are both refused before the event loop runs, and
    // together they lead to one alert, not two.
    EXPECT_FALSE(window->selectPane(QStringLiteral("ZRPreferencePaneViewController")));
    EXPECT_FALSE(window->close());
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->currentPane(), destination);
    EXPECT_EQ(alerts.askedMessages().size(), 1);
    // The refusal has added the title pill by now, so the same request goes through and stores the
    // format on the way.
    EXPECT_TRUE(window->selectPane(QStringLiteral("ZRPreferencePaneViewController")));
    EXPECT_EQ(storedSetting(formatKey).toString(), QStringLiteral("<__site__><__title__>"));
    // The controller is shared, so it must go before another test creates one with different
    // panes.
    ZRPreferencePanesWindowController::destroySharedController();
}

TEST(DestinationPaneInWindow, TheQueueRowsOpenSettingsOnThisPane)
{
    ScriptedAlertPresenter::install();
    auto* general = new ZRPreferencePaneViewController;
    auto* destination = new Pane;
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController({ { general, destination } });
    // The first pane is current at the start, so the change seen below can only come from the call
    // by identifier.
    ASSERT_EQ(window->currentPane(), general);
    ZRDownloadRowServices().showSettingsPane(ZRDownloadCollectionViewItem::destinationPaneIdentifier);
    EXPECT_EQ(window->currentPane(), destination);
    // showWindow was never called here; the row service has to show the window as well as pick the
    // pane.
    EXPECT_TRUE(window->isVisible());
    ZRPreferencePanesWindowController::destroySharedController();
}
