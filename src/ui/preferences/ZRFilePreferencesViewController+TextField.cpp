/*
 * Edits a file-name format as one line of text in which tokens appear as pills. A pill is a single
 * object replacement character whose character format carries the token's number; the document
 * layout calls TokenAttachment to measure and paint it. setFileFormat() turns the raw string into
 * such a document and fileFormatRawRepresentation() turns it back, also for copying and for
 * rebuilding pills after a paste. The field keeps pill formats off ordinary text, handles dragging
 * of pills and signals when an edit should end.
 */
#include "ZRFilePreferencesViewController+TextField.h"

#include "ZRCore/ZRLog.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {
using TokenAttachment = ZRFilePreferencesViewController::TokenAttachment;

constexpr int tokenProperty = QTextFormat::UserProperty + 1;
// The total for both sides: the centred title gets 4 pixels left and right.
constexpr qreal pillPadding = 8;
constexpr qreal pillRadius = 3;
const QChar objectCharacter = QChar::ObjectReplacementCharacter;

QColor pillColor() { return QColor::fromRgbF(0.09f, 0.38f, 0.82f, 1.0f); }

QString title(const QTextFormat& format)
{
    const std::optional<TokenAttachment::Token> token = TokenAttachment::token(format);
    return token ? FileNameTokenizer::localizedName(*token) : QString();
}

// The pill's token when `position` holds one.
std::optional<TokenAttachment::Token> tokenAt(const QTextDocument& document, int position)
{
    // A missed hit test gives -1. A position past the end is caught as well, because characterAt()
    // returns a null character there.
    if (position < 0 || document.characterAt(position) != objectCharacter)
        return std::nullopt;
    // QTextCursor takes a non-const document; this cursor only reads.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position);
    // charFormat() describes the character before the cursor, so for a pill at 3 the cursor has to
    // stand at 4.
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return TokenAttachment::token(cursor.charFormat());
}
} // namespace

QTextCharFormat TokenAttachment::format(Token token)
{
    QTextCharFormat format;
    // The object type makes the layout hand this character to the registered handler instead of
    // drawing it as text.
    format.setObjectType(objectType);
    format.setProperty(tokenProperty, int(token));
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    format.setToolTip(FileNameTokenizer::rawValue(token));
    return format;
}

std::optional<TokenAttachment::Token> TokenAttachment::token(const QTextFormat& format)
{
    // Ordinary text ends here, so callers can pass a format of either kind.
    if (format.objectType() != objectType || !format.hasProperty(tokenProperty))
        return std::nullopt;
    const int value = format.intProperty(tokenProperty);
    // A number outside the list must not be cast to a Token. The test relies on the token values
    // running from 0 without gaps.
    if (value < 0 || value >= FileNameTokenizer::allCases().size())
        return std::nullopt;
    return static_cast<Token>(value);
}

QFont TokenAttachment::textFont()
{
    // One point smaller than the application font but at least 8: 13 becomes 12, and 8.5 becomes
    // 8. intrinsicSize() and drawObject() both use this font; with different ones the title would
    // not fit its pill.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(qMax(8.0, font.pointSizeF() - 1));
    return font;
}

QString TokenAttachment::fileFormatRawRepresentation(const QTextDocument& document, int from, int to)
{
    // A negative `to` means the end of the document. characterCount() includes the final paragraph
    // separator, which is not part of the format.
    const int end = to < 0 ? document.characterCount() - 1 : to;
    QString raw;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < end; block = block.next()) {
        // Block breaks are not part of a fragment's text, so a newline is added for each block
        // that starts inside the range.
        if (block.position() > from)
            raw += u'\n';
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            // Clips the fragment to the range. For a fragment at 5 with length 4 and a range from
            // 7 to 20, first is 7 and last is 9, so mid(2, 2) is taken.
            const int first = qMax(from, piece.position());
            const int last = qMin(end, piece.position() + piece.length());
            if (first >= last)
                continue;
            const QString text = piece.text().mid(first - piece.position(), last - first);
            const std::optional<Token> pill = token(piece.charFormat());
            if (!pill) {
                raw += text;
                continue;
            }
            // Neighbouring pills of one token share a fragment.
            for (const QChar character : text)
                raw += character == objectCharacter ? FileNameTokenizer::rawValue(*pill) : QString(character);
        }
    }
    return raw;
}

void TokenAttachment::setFileFormat(QTextDocument& document, const QString& rawRepresentation)
{
    document.clear();
    QTextCursor cursor(&document);
    for (const FileNameTokenizer::Piece& piece : FileNameTokenizer::pieces(rawRepresentation)) {
        // Text is inserted with an explicit empty format; otherwise it would inherit that of the
        // pill before it.
        if (piece.token)
            cursor.insertText(QString(objectCharacter), format(*piece.token));
        else
            cursor.insertText(piece.text, QTextCharFormat());
    }
}

QList<TokenAttachment::Token> TokenAttachment::tokens(const QTextDocument& document)
{
    QList<Token> found;
    // Raw text has one character for each document position, so the index can serve as the
    // position.
    const QString text = document.toRawText();
    for (int position = 0; position < text.size(); ++position) {
        if (const std::optional<Token> pill = tokenAt(document, position))
            found.append(*pill);
    }
    return found;
}

QSizeF TokenAttachment::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const QFontMetricsF metrics(textFont());
    // A title 50 pixels wide makes a pill 58 wide; drawObject() later receives a rectangle of this
    // size.
    return QSizeF(metrics.horizontalAdvance(title(format)) + pillPadding, metrics.height());
}

void TokenAttachment::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    const QRectF pill = rect.translated(0, 1);
    // The painter is shared with the rest of the document, so its font, pen and hints have to be
    // restored afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(pill, pillRadius, pillRadius);
    painter->fillPath(path, pillColor());
    painter->setFont(textFont());
    painter->setPen(Qt::white);
    painter->drawText(pill, Qt::AlignCenter, title(format));
    painter->restore();
}

ZRFilePreferencesViewController::TextField::TextField(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("ZRFilePreferencesViewControllerTextField"));
    // Rich text is pasted as plain text, so foreign formatting does not come in with it.
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab has to reach keyPressEvent(), which gives it a meaning of its own.
    setTabChangesFocus(false);
    document()->setDocumentMargin(3);
    // Pills are measured and drawn only where the layout has this handler. The scratch document in
    // rebuildPills() does without one because it is never shown.
    document()->documentLayout()->registerHandler(TokenAttachment::objectType, new TokenAttachment);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fixes the field at the height of one line; both scroll bars are off, and long text scrolls
    // with the cursor.
    setFixedHeight(sizeHint().height());

    connect(document(), &QTextDocument::contentsChange, this,
        [this](int position, int, int added) { stripFormattingOfTypedText(position, added); });
    // What is typed next to a pill must not take the pill's format; with a selection the
    // format would go onto the selection, so the typed text is cleaned afterwards instead.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!textCursor().hasSelection() && TokenAttachment::token(currentCharFormat()))
            setCurrentCharFormat(QTextCharFormat());
    });
}

QString ZRFilePreferencesViewController::TextField::fileFormatRawRepresentation() const
{
    return TokenAttachment::fileFormatRawRepresentation(*document());
}

void ZRFilePreferencesViewController::TextField::setFileFormat(const QString& rawRepresentation)
{
    TokenAttachment::setFileFormat(*document(), rawRepresentation);
    moveCursor(QTextCursor::End);
}

void ZRFilePreferencesViewController::TextField::insertToken(Token token)
{
    QTextCursor cursor = textCursor();
    // Replaces the selection, if there is one; setting the cursor back then leaves the insertion
    // point after the new pill.
    cursor.insertText(QString(objectCharacter), TokenAttachment::format(token));
    setTextCursor(cursor);
}

void ZRFilePreferencesViewController::TextField::appendToken(Token token)
{
    // A cursor of its own, so the user's selection is not replaced as it would be in
    // insertToken().
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString(objectCharacter), TokenAttachment::format(token));
}

bool ZRFilePreferencesViewController::TextField::containsTitleToken() const
{
    const QList<Token> tokens = TokenAttachment::tokens(*document());
    return tokens.contains(Token::Title) || tokens.contains(Token::OriginalName);
}

QMimeData* ZRFilePreferencesViewController::TextField::dragData(Token token)
{
    // The caller takes ownership. The raw value is written as UTF-8, which is how
    // insertFromMimeData() reads it.
    auto* data = new QMimeData;
    data->setData(TokenAttachment::pasteboardType, FileNameTokenizer::rawValue(token).toUtf8());
    return data;
}

QSize ZRFilePreferencesViewController::TextField::sizeHint() const
{
    const int height = QFontMetrics(font()).height() + 2 * int(document()->documentMargin()) + 2 * frameWidth() + 2;
    return QSize(320, height);
}

QSize ZRFilePreferencesViewController::TextField::minimumSizeHint() const
{
    return QSize(120, sizeHint().height());
}

QMimeData* ZRFilePreferencesViewController::TextField::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    auto* data = new QMimeData;
    // Pills are copied as their raw literals, so other programs get readable text and a paste into
    // this field can turn them into pills again.
    data->setText(TokenAttachment::fileFormatRawRepresentation(*document(), selection.selectionStart(), selection.selectionEnd()));
    return data;
}

bool ZRFilePreferencesViewController::TextField::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(TokenAttachment::pasteboardType) || QTextEdit::canInsertFromMimeData(source);
}

void ZRFilePreferencesViewController::TextField::insertFromMimeData(const QMimeData* source)
{
    if (source->hasFormat(TokenAttachment::pasteboardType)) {
        if (const std::optional<Token> token = FileNameTokenizer::token(QString::fromUtf8(source->data(TokenAttachment::pasteboardType))))
            insertToken(*token);
        // Data of the pill type that names no known token inserts nothing; it does not fall back
        // to the text paste below.
        return;
    }
    QTextEdit::insertFromMimeData(source);
    // Existing pills are single object characters in the plain text, so a match comes from literal
    // text and not from them.
    if (toPlainText().contains(QStringLiteral("<__")))
        rebuildPills();
}

// Every literal in the field becomes a pill; the insertion point stays after the same text.
void ZRFilePreferencesViewController::TextField::rebuildPills()
{
    // Literals shrink to one character, so the old position no longer fits. With two letters and
    // an 11-character literal before it, position 13 becomes 3; converting just that prefix in a
    // scratch document gives the new count.
    QTextDocument rebuiltPrefix;
    TokenAttachment::setFileFormat(rebuiltPrefix, TokenAttachment::fileFormatRawRepresentation(*document(), 0, textCursor().position()));

    TokenAttachment::setFileFormat(*document(), fileFormatRawRepresentation());
    QTextCursor cursor(document());
    // If the insertion point was inside a literal, the prefix holds an unconverted part and may be
    // longer than the rebuilt document, hence the limit.
    cursor.setPosition(qMin(rebuiltPrefix.characterCount() - 1, document()->characterCount() - 1));
    setTextCursor(cursor);
}

void ZRFilePreferencesViewController::TextField::stripFormattingOfTypedText(int position, int added)
{
    // Setting a format below changes the document and emits contentsChange again; the flag stops
    // that nested call. Pure removals have nothing to clean.
    if (m_adjusting || added <= 0)
        return;
    m_adjusting = true;
    QTextCursor cursor(document());
    // The last position is the document's closing separator and is left out.
    for (int index = position; index < position + added && index < document()->characterCount() - 1; ++index) {
        cursor.setPosition(index);
        cursor.setPosition(index + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        // Both the character and the format must match: a letter typed over a selected pill may
        // carry the pill's format and still has to be cleaned. Text that is already plain is
        // skipped, which avoids needless changes.
        const bool isPill = document()->characterAt(index) == objectCharacter && TokenAttachment::token(format);
        if (!isPill && !format.properties().isEmpty())
            cursor.setCharFormat(QTextCharFormat());
    }
    m_adjusting = false;
}

void ZRFilePreferencesViewController::TextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // Return, Enter and Tab select the whole format instead of inserting a line break or a
        // tab, so typing these keys keeps the field to one line.
        selectAll();
        event->accept();
        return;
    case Qt::Key_Backtab:
        // QTextEdit's own override refuses to move the focus while Tab does not change it, so the
        // base class is called directly.
        QAbstractScrollArea::focusNextPrevChild(false);
        event->accept();
        return;
    default: QTextEdit::keyPressEvent(event);
    }
}

void ZRFilePreferencesViewController::TextField::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    m_editing = true;
}

void ZRFilePreferencesViewController::TextField::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // A menu or another window taking the focus for a moment does not end the edit.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (m_editing)
        emit editingShouldEnd();
}

std::optional<int> ZRFilePreferencesViewController::TextField::pillAt(const QPoint& viewportPosition) const
{
    // Hit testing works in document coordinates: with the text scrolled by 200, a point at x = 10
    // in the viewport lies at 210.
    const QPointF documentPosition = viewportPosition + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // ExactHit asks for the character under the point, not the nearest one, and gives -1 beside
    // the text.
    const int position = document()->documentLayout()->hitTest(documentPosition, Qt::ExactHit);
    if (tokenAt(*document(), position))
        return position;
    return std::nullopt;
}

void ZRFilePreferencesViewController::TextField::mousePressEvent(QMouseEvent* event)
{
    // The pill is just remembered here; the drag waits for mouseMoveEvent(), so a plain click
    // still places the insertion point through the base class.
    m_pressedPill = event->button() == Qt::LeftButton ? pillAt(event->position().toPoint()) : std::nullopt;
    m_pressPosition = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void ZRFilePreferencesViewController::TextField::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedPill && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        // Clearing the remembered pill lets one press start at most one drag.
        const int position = *std::exchange(m_pressedPill, std::nullopt);
        dragPill(position);
        return;
    }
    QTextEdit::mouseMoveEvent(event);
}

void ZRFilePreferencesViewController::TextField::dragPill(int position)
{
    const std::optional<Token> token = tokenAt(*document(), position);
    if (!token)
        return;
    // A cursor follows edits where a plain number would not. If the pill at 5 is dropped at 2, the
    // copy pushes the original to 6 and the cursor then selects 6 to 7, so the right character is
    // removed.
    QTextCursor source(document());
    source.setPosition(position);
    source.setPosition(position + 1, QTextCursor::KeepAnchor);
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(dragData(*token));
    ZRLog(QStringLiteral("Written TokenAttachment.Cell(%1) - %2 as %3 into %4 - success - true")
              .arg(FileNameTokenizer::localizedName(*token), FileNameTokenizer::rawValue(*token), TokenAttachment::pasteboardType,
                  QStringLiteral("the drag clipboard")));
    // A pill moved within the field leaves its old place.
    if (drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction) == Qt::MoveAction && tokenAt(*document(), source.selectionStart()))
        source.removeSelectedText();
}
