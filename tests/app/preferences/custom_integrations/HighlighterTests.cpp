/*
 * Tests JavaScript colouring at two levels. The language is first asked directly for the coloured
 * ranges of short snippets, which are compared as text. A highlighter is then attached to a live
 * document, and the formats in its layout are read back before and after an edit that affects
 * later lines.
 */
#include "ui/preferences/custom_integrations/CodeHighlighter.h"
#include "ui/preferences/custom_integrations/JavaScriptLanguage.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {
using Kind = ProgrammingLanguage::Kind;

// The coloured parts of a snippet, written as the text they cover: "s:" strings, "c:" comments, "k:" keywords.
QStringList coloured(const QString& text)
{
    QStringList parts;
    for (const ProgrammingLanguage::ColoredRange& range : JavaScriptLanguage::shared().highlightCode(text)) {
        // Any kind other than string or comment is labelled as a keyword.
        const char* prefix = range.kind == Kind::string ? "s:" : range.kind == Kind::comment ? "c:" : "k:";
        parts.append(QString::fromLatin1(prefix) + text.mid(range.start, range.length));
    }
    return parts;
}

TEST(CodeHighlighter, ColoursStringsCommentsAndKeywords)
{
    const struct {
        const char* code;
        QStringList parts;
    } cases[] = {
        { "", {} },
        { "var x = 1;", { "k:var" } },
        { "return \"a\\\"b\";", { "k:return", "s:\"a\\\"b\"" } },
        { "\"a\\\\\" if", { "s:\"a\\\\\"", "k:if" } },
        { "x = \"open\nif (y)", { "s:\"open\nif (y)" } },
        { "'for' `while`", { "k:for" } },
        { "format information If iff $if _if if_ @if if@ if|x", {} },
        { "if(x) (function)", { "k:if", "k:function" } },
        { "x; // if \"quoted\"\nvar y", { "c:// if \"quoted\"", "k:var" } },
        { "a // trailing", { "c:// trailing" } },
        { "//", { "c://" } },
        { "/* if */ else", { "c:/* if */", "k:else" } },
        { "/**/new", { "c:/**/", "k:new" } },
        { "/*/ this */", { "c:/*/ this */" } },
        { "x /*", { "c:/*" } },
        { "/* a /* b */ if */", { "c:/* a /* b */", "k:if" } },
        { "/* unclosed\nwhile", { "c:/* unclosed\nwhile" } },
        { "\"// no comment\" + \"/* nor this */\"", { "s:\"// no comment\"", "s:\"/* nor this */\"" } },
        { "/* \"not a string */ true", { "c:/* \"not a string */", "k:true" } },
        { "caf\u00e9 in \"\u00e9\u0301\" null", { "k:in", "s:\"\u00e9\u0301\"", "k:null" } },
        { "tab\tfor\r\nthis", { "k:for", "k:this" } },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(coloured(QString::fromUtf8(testCase.code)), testCase.parts) << testCase.code;
}

// Gives the colour the layout shows at a document position, or an invalid QColor when no format
// covers it. Format ranges count from the start of their block, so the position is converted
// first.
QColor colourAt(QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        const int inBlock = position - block.position();
        if (inBlock >= range.start && inBlock < range.start + range.length)
            return range.format.foreground().color();
    }
    return QColor();
}

TEST(CodeHighlighter, AQuoteTypedOnOneLineRecoloursTheLinesAfterIt)
{
    QTextDocument document(QStringLiteral("x = 1;\nvar a;\nb = 2;"));
    // A document reports its changes once it has a layout, as it has in a text view.
    document.documentLayout();
    CodeHighlighter highlighter(&document, JavaScriptLanguage::shared());
    highlighter.rehighlight();
    const int secondLineVar = int(document.toPlainText().indexOf(QStringLiteral("var")));
    EXPECT_EQ(colourAt(document, secondLineVar), ProgrammingLanguage::color(Kind::keyword));

    QTextCursor cursor(&document);
    // Position 4 is just before the 1, so the first line becomes x = "1; and the string stays
    // open. The insertion also moves "var" from 7 to 8, hence the + 1 below.
    cursor.setPosition(4);
    cursor.insertText(QStringLiteral("\""));
    EXPECT_EQ(colourAt(document, secondLineVar + 1), ProgrammingLanguage::color(Kind::string)) << "the open string runs across the lines";
    EXPECT_EQ(colourAt(document, int(document.toPlainText().size()) - 1), ProgrammingLanguage::color(Kind::string));

    // Removes the quote again, so the later lines must lose the string colour although they were
    // not edited themselves.
    cursor.deletePreviousChar();
    EXPECT_EQ(colourAt(document, secondLineVar), ProgrammingLanguage::color(Kind::keyword));
    EXPECT_FALSE(colourAt(document, int(document.toPlainText().size()) - 1).isValid()) << "and stops again when it is gone";
    EXPECT_EQ(document.toPlainText(), QStringLiteral("x = 1;\nvar a;\nb = 2;")) << "colours never change the text";
}
} // namespace
