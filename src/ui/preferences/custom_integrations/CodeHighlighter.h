#pragma once

#include "ui/preferences/custom_integrations/ProgrammingLanguage.h"

#include <QSyntaxHighlighter>

// Puts a language's colours on a text document. The language scans the whole text once per
// change; each block takes the ranges that fall in it, and a block's state says whether a
// string or a block comment runs on past its end, so a quote typed on one line recolours the
// lines after it as far as they change.
class CodeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    CodeHighlighter(QTextDocument* document, const ProgrammingLanguage& language);

    // The ranges of the document's current text.
    const QList<ProgrammingLanguage::ColoredRange>& ranges();

protected:
    void highlightBlock(const QString& text) override;

private:
    const ProgrammingLanguage& m_language;
    QList<ProgrammingLanguage::ColoredRange> m_ranges;
    bool m_scanned = false;
};
