#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// A colourer of source code: one scan of the whole text gives the ranges of strings, comments
// and keywords. It keeps no state between scans but its keyword list, so it is a pure function
// of the text; CodeHighlighter puts its ranges on a text document.
class ProgrammingLanguage {
public:
    // What a position is, given the state the caller is in.
    enum class PositionType : quint8 {
        normal,
        stringStart,
        stringBody,
        stringEnd,
        lineComment,
        blockCommentStart,
        blockCommentBody,
        blockCommentEnd,
    };

    enum class Kind { string, comment, keyword };
    // In UTF-16 units of the text.
    struct ColoredRange {
        qsizetype start = 0;
        qsizetype length = 0;
        Kind kind = Kind::string;
        friend bool operator==(const ColoredRange&, const ColoredRange&) = default;
    };

    // The text as user-perceived characters (grapheme clusters), the positions of the scan.
    class Text {
    public:
        explicit Text(const QString& text);
        qsizetype count() const { return m_starts.size() - 1; }
        QStringView character(qsizetype position) const;
        bool is(qsizetype position, QChar character) const;
        qsizetype offset(qsizetype position) const { return m_starts[position]; }
        // Where the string or block comment under scan began (its opening quote or slash).
        qsizetype openedAt = -1;

    private:
        QStringView m_text;
        QList<qsizetype> m_starts;
    };

    ProgrammingLanguage();
    virtual ~ProgrammingLanguage() = default;

    const QStringList& keywords() const;
    QList<ColoredRange> highlightCode(const QString& text) const;
    virtual PositionType positionType(qsizetype position, const Text& text, PositionType current) const;

    static QColor color(Kind kind);
    // Letters, digits, "@", "$", "_" and symbols that are neither punctuation nor operators.
    bool isWordCharacter(QStringView character) const;

protected:
    virtual QStringList createKeywords() const { return {}; }

private:
    QSet<char32_t> m_nonWordCharacters;
    mutable std::optional<QStringList> m_keywords;
};
