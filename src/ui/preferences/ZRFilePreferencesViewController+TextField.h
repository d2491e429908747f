#pragma once

#include "ZRFilePreferencesViewController.h"

#include "TrovikCore/settings/FileNameTokenizer.h"

#include <QTextEdit>
#include <QTextObjectInterface>
#include <optional>

class QTextDocument;

// A token pill: an object character (U+FFFC) of the field's document whose format carries
// the token. Draws itself as a small blue rounded label with the token's display name.
class ZRFilePreferencesViewController::TokenAttachment : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using Token = FileNameTokenizer::Tokens;

    static constexpr int objectType = QTextFormat::UserObject + 1;
    static inline const QString pasteboardType = QStringLiteral("com.maroveld.Trovik.FileNameToken");

    static QTextCharFormat format(Token token);
    // The token of a pill's format, none for ordinary text.
    static std::optional<Token> token(const QTextFormat& format);
    static QFont textFont();

    // The stored form: each pill written as its literal, every other character as it stands.
    static QString fileFormatRawRepresentation(const QTextDocument& document, int from = 0, int to = -1);
    // Replaces the document's content with the attributed form of a stored format.
    static void setFileFormat(QTextDocument& document, const QString& rawRepresentation);
    // The pills of the document in text order.
    static QList<Token> tokens(const QTextDocument& document);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position, const QTextFormat& format) override;
};

// The one-line format field: typed and pasted text carries no formatting of its own, Copy
// puts the literals on the clipboard, pasted literals become pills, a pill drags as its token.
class ZRFilePreferencesViewController::TextField : public QTextEdit {
    Q_OBJECT
public:
    using Token = FileNameTokenizer::Tokens;

    explicit TextField(QWidget* parent = nullptr);

    QString fileFormatRawRepresentation() const;
    void setFileFormat(const QString& rawRepresentation);
    // Inserts a pill at the insertion point, replacing the selection.
    void insertToken(Token token);
    void appendToken(Token token);
    bool containsTitleToken() const;
    // Between gaining the focus and a valid end of editing.
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { m_editing = editing; }

    // What a dragged pill carries: its literal under the token type, nothing else.
    static QMimeData* dragData(Token token);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The field lost the focus while editing; the pane decides whether that may end the edit.
    void editingShouldEnd();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void stripFormattingOfTypedText(int position, int added);
    void rebuildPills();
    std::optional<int> pillAt(const QPoint& viewportPosition) const;
    void dragPill(int position);

    bool m_editing = false;
    bool m_adjusting = false;
    std::optional<int> m_pressedPill;
    QPoint m_pressPosition;
};
