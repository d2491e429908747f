/*
 * Sets up a fixed-width editor with a highlighter on its document and a line number ruler, and
 * passes size changes on to the ruler. Without a language of the caller's it uses the shared
 * JavaScript one.
 */
#include "ui/preferences/custom_integrations/CodeTextView.h"

#include "ui/preferences/custom_integrations/CodeHighlighter.h"
#include "ui/preferences/custom_integrations/JavaScriptLanguage.h"
#include "ui/preferences/custom_integrations/LineNumberRulerView.h"

#include <QApplication>
#include <QFontDatabase>

CodeTextView::CodeTextView(QWidget* parent)
    : CodeTextView(JavaScriptLanguage::shared(), parent)
{
}

CodeTextView::CodeTextView(const ProgrammingLanguage& language, QWidget* parent)
    : QPlainTextEdit(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(QApplication::font().pointSizeF());
    setFont(font);
    // Measured after setFont, so that a tab is as wide as four spaces of this very font.
    setTabStopDistance(fontMetrics().horizontalAdvance(QString(4, QLatin1Char(' '))));
    m_highlighter = new CodeHighlighter(document(), language);
    m_ruler = new LineNumberRulerView(this);
}

void CodeTextView::setCode(const QString& code)
{
    // setPlainText would also clear the undo history, so equal text must not get that far.
    if (toPlainText() == code)
        return;
    setPlainText(code);
}

void CodeTextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    m_ruler->updateGeometryFromTextView();
}
