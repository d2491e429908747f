/*
 * A change of the document marks the scan stale, the first block coloured afterwards scans the
 * full text again through ranges, and the blocks after it reuse that list.
 */
#include "ui/preferences/custom_integrations/CodeHighlighter.h"

#include <QTextDocument>

// The null QObject parent picks the base constructor that attaches to no document, which leaves
// time to connect the reset below first. The language is held by reference and must outlive the
// highlighter.
CodeHighlighter::CodeHighlighter(QTextDocument* document, const ProgrammingLanguage& language)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr))
    , m_language(language)
{
    setParent(document);
    // Connected before the highlighter's own reaction to the change, so that it scans anew.
    connect(document, &QTextDocument::contentsChange, this, [this] { m_scanned = false; });
    setDocument(document);
}

const QList<ProgrammingLanguage::ColoredRange>& CodeHighlighter::ranges()
{
    if (!m_scanned && document()) {
        m_ranges = m_language.highlightCode(document()->toPlainText());
        m_scanned = true;
    }
    return m_ranges;
}

void CodeHighlighter::highlightBlock(const QString& text)
{
    const qsizetype blockStart = currentBlock().position();
    const qsizetype blockEnd = blockStart + text.size();
    int stateAtEnd = 0;
    // The ranges must be ordered by start, since the loop stops at the first one past the block.
    // For a block at 10 with 5 characters, a range from 12 to 20 colours 3 characters from offset
    // 2 and, as it ends past 15, sets the state to 1 plus its kind; the 1 keeps kind 0 apart from
    // "nothing runs on".
    for (const ProgrammingLanguage::ColoredRange& range : ranges()) {
        const qsizetype rangeEnd = range.start + range.length;
        if (rangeEnd <= blockStart)
            continue;
        if (range.start > blockEnd)
            break;
        if (rangeEnd > blockEnd)
            stateAtEnd = 1 + int(range.kind);
        const qsizetype from = std::max(range.start, blockStart);
        const qsizetype to = std::min(rangeEnd, blockEnd);
        if (to > from)
            setFormat(int(from - blockStart), int(to - from), ProgrammingLanguage::color(range.kind));
    }
    setCurrentBlockState(stateAtEnd);
}
