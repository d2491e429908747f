#pragma once

#include <QPlainTextEdit>

class CodeHighlighter;
class LineNumberRulerView;
class ProgrammingLanguage;

// A plain-text view of script code in a fixed-width font, coloured by a language and numbered
// by a ruler; both follow every change of the text, typed or set.
class CodeTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CodeTextView(QWidget* parent = nullptr);
    CodeTextView(const ProgrammingLanguage& language, QWidget* parent = nullptr);

    LineNumberRulerView* ruler() const { return m_ruler; }
    CodeHighlighter* highlighter() const { return m_highlighter; }

    // Replaces the text only when it differs, so the caret and the scroll position stay put
    // after the view's own edits come back to it.
    void setCode(const QString& code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LineNumberRulerView* m_ruler = nullptr;
    CodeHighlighter* m_highlighter = nullptr;
};
