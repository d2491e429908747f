/*
 * Turns source text into coloured ranges in a single pass. The text is first cut into grapheme
 * clusters, and the scan asks the virtual positionType what each position is, so a subclass
 * decides where strings and comments begin and end. Whatever is neither is split into words and
 * looked up in the keyword list. Ranges come out in text order without overlapping, converted back
 * to UTF-16 offsets.
 */
#include "ui/preferences/custom_integrations/ProgrammingLanguage.h"

#include <QTextBoundaryFinder>

ProgrammingLanguage::Text::Text(const QString& text)
    : m_text(text)
{
    // The starts plus a final end offset let character() and offset() work by plain indexing.
    // "a\r\nb" gives 0, 1, 3, 4, hence three characters, as CR LF is one cluster. Empty text gives
    // just 0 and a count of zero.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype position = 0; position >= 0 && position < text.size(); position = finder.toNextBoundary())
        m_starts.append(position);
    m_starts.append(text.size());
}

QStringView ProgrammingLanguage::Text::character(qsizetype position) const
{
    // A view into the source string, which must outlive this object. The position must be below
    // count(), because the next start is read as well.
    return m_text.mid(m_starts[position], m_starts[position + 1] - m_starts[position]);
}

bool ProgrammingLanguage::Text::is(qsizetype position, QChar character) const
{
    return position >= 0 && position < count() && this->character(position) == QStringView(&character, 1);
}

ProgrammingLanguage::ProgrammingLanguage()
{
    for (char32_t listed : U"+=<>/*;\n\r{} \"()\t")
        m_nonWordCharacters.insert(listed);
    // Iterating over the literal also visits its terminating zero, which is not meant to be in the
    // set.
    m_nonWordCharacters.remove(U'\0');
}

bool ProgrammingLanguage::isWordCharacter(QStringView character) const
{
    for (const char32_t scalar : character.toUcs4()) {
        // "@" and "_" are punctuation in Unicode, so they have to be let through before the
        // category test.
        if (scalar == U'@' || scalar == U'$' || scalar == U'_')
            continue;
        const auto category = QChar::category(scalar);
        const bool isPunctuation = category >= QChar::Punctuation_Connector && category <= QChar::Punctuation_Other;
        if (m_nonWordCharacters.contains(scalar) || category == QChar::Separator_Space || isPunctuation)
            return false;
    }
    return true;
}

const QStringList& ProgrammingLanguage::keywords() const
{
    // Made on first use and not in the constructor, where the virtual call would not reach a
    // subclass's override.
    if (!m_keywords)
        m_keywords = createKeywords();
    return *m_keywords;
}

ProgrammingLanguage::PositionType ProgrammingLanguage::positionType(qsizetype, const Text&, PositionType) const { return PositionType::normal; }

QColor ProgrammingLanguage::color(Kind kind)
{
    switch (kind) {
    case Kind::comment:
        return QColor::fromRgbF(0.49f, 0.55f, 0.59f);
    case Kind::keyword:
        return QColor::fromRgbF(1.0f, 0.48f, 0.69f);
    case Kind::string:
        break;
    }
    return QColor::fromRgbF(0.96f, 0.49f, 0.42f);
}

namespace {
bool isLineTerminator(QStringView character)
{
    // The first scalar is enough: CR LF is one cluster and starts with CR.
    const char32_t first = character.toUcs4().value(0);
    return (first >= 0x0A && first <= 0x0D) || first == 0x85 || first == 0x2028 || first == 0x2029;
}
} // namespace

QList<ProgrammingLanguage::ColoredRange> ProgrammingLanguage::highlightCode(const QString& source) const
{
    QList<ColoredRange> ranges;
    Text text(source);
    const qsizetype end = text.count();
    auto color = [&](qsizetype from, qsizetype to, Kind kind) {
        if (to > from)
            ranges.append({ text.offset(from), text.offset(to) - text.offset(from), kind });
    };
    // From the position after an opener up to and including the position that answers `closer`.
    auto scanEnclosed = [&](qsizetype opener, PositionType body, PositionType closer) {
        // Set only while an enclosed range is scanned, so that positionType can tell where it
        // began.
        text.openedAt = opener;
        qsizetype j = opener + 1;
        while (j < end) {
            const PositionType type = positionType(j, text, body);
            // Advancing before the test makes the result one past the closer: for "a" in quotes at
            // 0 it is 3. Without a closer it is the end of the text, so the rest is coloured.
            ++j;
            if (type == closer)
                break;
        }
        text.openedAt = -1;
        return j;
    };

    qsizetype i = 0;
    while (i < end) {
        switch (positionType(i, text, PositionType::normal)) {
        case PositionType::stringStart: {
            const qsizetype j = scanEnclosed(i, PositionType::stringBody, PositionType::stringEnd);
            color(i, j, Kind::string);
            i = j;
            break;
        }
        case PositionType::lineComment: {
            qsizetype k = i;
            while (k < end && !isLineTerminator(text.character(k)))
                ++k;
            color(i, k, Kind::comment);
            // Steps over the line terminator, which stays uncoloured. At the end of the text this
            // gives end + 1, which still ends the loop.
            i = k + 1;
            break;
        }
        case PositionType::blockCommentStart: {
            const qsizetype j = scanEnclosed(i, PositionType::blockCommentBody, PositionType::blockCommentEnd);
            color(i, j, Kind::comment);
            i = j;
            break;
        }
        default: {
            qsizetype j = i;
            while (j < end && isWordCharacter(text.character(j)))
                ++j;
            // A character that cannot be in a word is skipped singly; without this step the loop
            // would never move on.
            if (j == i) {
                ++i;
                break;
            }
            const QStringView word = QStringView(source).mid(text.offset(i), text.offset(j) - text.offset(i));
            if (keywords().contains(word))
                color(i, j, Kind::keyword);
            i = j;
        }
        }
    }
    return ranges;
}
