/*
 * Exercises the text field for file name formats, where tokens such as <__title__> appear as pills
 * within ordinary text. A pill takes up a single character of the document and turns back into its
 * literal when the raw format is read. The first test works on bare documents; most of the others
 * use a shown and focused field with key presses, the clipboard and drop events. Setting a format,
 * pasting and dropping produce pills, while typing leaves plain text.
 */
#include "ui/preferences/ZRFilePreferencesViewController+TextField.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {
using Field = ZRFilePreferencesViewController::TextField;
using TokenAttachment = ZRFilePreferencesViewController::TokenAttachment;
using Tokens = FileNameTokenizer::Tokens;

// Key presses and clipboard shortcuts need an active window with focus, so the constructor waits
// for both conditions to be possible. It uses EXPECT_TRUE because the ASSERT macros return from
// the function, which a constructor does not allow.
struct ShownField {
    ShownField()
    {
        field.show();
        field.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&field));
        field.setFocus();
    }
    Field field;
};
} // namespace

TEST(FileNameFormatField, StoredFormsComeBackUnchangedThroughPills)
{
    // Each raw string must come back character for character, while pills lists the tokens
    // recognised in it. Matching is case-sensitive, unknown names stay text, and in the nested
    // case only the inner <__title__> becomes a pill. The bytes C2 A0 are a non-breaking space,
    // which QTextDocument::toPlainText() would turn into an ordinary one.
    const struct {
        const char* raw;
        QList<Tokens> pills;
    } cases[] = {
        { "<__playlist_info_full__> - <__title__>", { Tokens::PlaylistInfoFull, Tokens::Title } },
        { "<__title__><__title__>", { Tokens::Title, Tokens::Title } },
        { "<__TITLE__>", {} },
        { "<__TITLE__> <__title__>", { Tokens::Title } },
        { "a <__site__> b <__upload_date__>c", { Tokens::Site, Tokens::UploadDate } },
        { "<__site__<__title__>__>", { Tokens::Title } },
        { "<__unknown__> <__", {} },
        { "", {} },
        { "  spaces\tand tab ", {} },
        { "日本 <__authors__> – <__duration__>", { Tokens::Authors, Tokens::Duration } },
        { "\xC2\xA0non-breaking\xC2\xA0", {} },
    };
    for (const auto& c : cases) {
        const QString raw = QString::fromUtf8(c.raw);
        QTextDocument document;
        TokenAttachment::setFileFormat(document, raw);
        EXPECT_EQ(TokenAttachment::tokens(document), c.pills) << c.raw;
        EXPECT_EQ(TokenAttachment::fileFormatRawRepresentation(document), raw) << c.raw;
    }
    // Every token of the menu survives the round trip.
    for (const Tokens token : FileNameTokenizer::allCases()) {
        QTextDocument document;
        TokenAttachment::setFileFormat(document, FileNameTokenizer::rawValue(token));
        EXPECT_EQ(TokenAttachment::tokens(document), QList<Tokens> { token });
        // The one object replacement character shows that the whole literal was replaced, with no
        // text left before or after the pill.
        EXPECT_EQ(document.toRawText(), QString(QChar::ObjectReplacementCharacter));
    }
}

TEST(FileNameFormatField, TypedLiteralsStayTextUntilAPasteTurnsThemIntoPills)
{
    ShownField shown;
    Field& field = shown.field;
    QTest::keyClicks(&field, QStringLiteral("<__title__> "));
    // A typed literal and a pill have the same raw form, so only the token list tells them apart.
    EXPECT_TRUE(TokenAttachment::tokens(*field.document()).isEmpty());
    EXPECT_FALSE(field.containsTitleToken());
    EXPECT_EQ(field.fileFormatRawRepresentation(), QStringLiteral("<__title__> "));

    QApplication::clipboard()->setText(QStringLiteral("<__site__>!"));
    // The paste converts the whole document and not just the inserted part: the <__title__> typed
    // earlier becomes a pill together with the pasted <__site__>.
    field.paste();
    EXPECT_EQ(TokenAttachment::tokens(*field.document()), (QList<Tokens> { Tokens::Title, Tokens::Site }));
    EXPECT_TRUE(field.containsTitleToken());
    EXPECT_EQ(field.fileFormatRawRepresentation(), QStringLiteral("<__title__> <__site__>!"));
    // The insertion point stays after the pasted text.
    QTest::keyClicks(&field, QStringLiteral("x"));
    EXPECT_EQ(field.fileFormatRawRepresentation(), QStringLiteral("<__title__> <__site__>!x"));
}

TEST(FileNameFormatField, TextTypedBesideAPillIsPlainText)
{
    ShownField shown;
    Field& field = shown.field;
    field.setFileFormat(QStringLiteral("<__title__>"));
    // Typed text normally takes over the character format in front of it, so text right after a
    // pill could end up being treated as part of one.
    QTest::keyClicks(&field, QStringLiteral(" (x)"));
    EXPECT_EQ(field.fileFormatRawRepresentation(), QStringLiteral("<__title__> (x)"));
    EXPECT_EQ(TokenAttachment::tokens(*field.document()), QList<Tokens> { Tokens::Title });

    QTest::keyClick(&field, Qt::Key_Home);
    // From the start of the line, one Delete removes the whole pill because it is a single
    // character, and " (x)" remains.
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(field.fileFormatRawRepresentation(), QStringLiteral(" (x)"));
    EXPECT_FALSE(field.containsTitleToken());
}

TEST(FileNameFormatField, CopyPutsLiteralsOnTheClipboardAndAnEmptySelectionLeavesItAlone)
{
    ShownField shown;
    Field& field = shown.field;
    field.setFileFormat(QStringLiteral("A<__site__>B"));
    field.selectAll();
    field.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    EXPECT_EQ(copied->text(), QStringLiteral("A<__site__>B"));
    // Plain text is the only format offered, so no rich text version of the pill goes along with
    // the literal.
    EXPECT_EQ(copied->formats(), QStringList { QStringLiteral("text/plain") });

    QApplication::clipboard()->setText(QStringLiteral("left alone"));
    QTextCursor cursor = field.textCursor();
    cursor.clearSelection();
    field.setTextCursor(cursor);
    // The direct call and the shortcut are both tried, since either could overwrite the clipboard
    // with an empty text.
    field.copy();
    QTest::keySequence(&field, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("left alone"));

    // A selection of one pill copies its literal alone.
    cursor.setPosition(1);
    // The document is A, the pill and B, one character each, so positions 1 to 2 enclose exactly
    // the pill.
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    field.setTextCursor(cursor);
    QTest::keySequence(&field, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<__site__>"));
}

TEST(FileNameFormatField, ADraggedPillCarriesItsLiteralUnderTheTokenType)
{
    // The events below keep only a plain pointer to this data, so it has to live until the drop
    // has been handled.
    std::unique_ptr<QMimeData> data(Field::dragData(Tokens::Site));
    EXPECT_EQ(data->formats(), QStringList { QStringLiteral("com.maroveld.Trovik.FileNameToken") });
    EXPECT_EQ(data->data(QStringLiteral("com.maroveld.Trovik.FileNameToken")), QByteArray("<__site__>"));

    ShownField shown;
    Field& field = shown.field;
    field.setFileFormat(QStringLiteral("<__title__> - "));
    // A point to the right of the cursor, beyond the text, so the drop lands behind the trailing "
    // - ".
    const QPoint end = field.cursorRect(field.textCursor()).center() + QPoint(40, 0);
    QDragEnterEvent enter(end, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // A scroll area receives its drag and drop events through the viewport, and the enter event
    // comes first, as in a real drag.
    QApplication::sendEvent(field.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(end, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &drop);
    EXPECT_EQ(field.fileFormatRawRepresentation(), QStringLiteral("<__title__> - <__site__>"));
    EXPECT_EQ(TokenAttachment::tokens(*field.document()), (QList<Tokens> { Tokens::Title, Tokens::Site }));
}

TEST(FileNameFormatField, ReturnAndTabSelectEverythingAndInsertNothing)
{
    ShownField shown;
    Field& field = shown.field;
    field.setFileFormat(QStringLiteral("<__title__> x"));
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab }) {
        // Moving the cursor drops the selection made in the previous round, so each key has to
        // select everything anew.
        field.moveCursor(QTextCursor::End);
        QTest::keyClick(&field, key);
        EXPECT_EQ(field.fileFormatRawRepresentation(), QStringLiteral("<__title__> x")) << key;
        EXPECT_EQ(field.textCursor().selectionStart(), 0) << key;
        // The pill, the space and the x are one character each, which puts the end of the full
        // selection at 3.
        EXPECT_EQ(field.textCursor().selectionEnd(), 3) << key;
        // Tab would usually pass the focus to another widget; here it has to stay.
        EXPECT_TRUE(field.hasFocus()) << key;
    }
}
