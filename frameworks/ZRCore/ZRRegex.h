#pragma once

#include <QRegularExpression>
#include <QString>

// A regular expression made from a pattern and option flags. A pattern that does not
// compile gives an invalid expression (never an exception) that matches nothing.
class ZRRegex {
public:
    enum Option {
        CaseInsensitive = 1,
        AllowCommentsAndWhitespace = 2,
        IgnoreMetacharacters = 4, // the pattern is literal text
        DotMatchesLineSeparators = 8,
        AnchorsMatchLines = 16,
    };

    explicit ZRRegex(const QString& pattern, int options = 0);

    bool isValid() const { return m_expression.isValid(); }
    QString errorString() const { return m_expression.errorString(); }
    // True when the expression matches anywhere in the text; anchors in the pattern decide more.
    bool matches(const QString& text) const;
    const QRegularExpression& expression() const { return m_expression; }

    // Whether the pattern compiles, case-insensitively.
    static bool validate(const QString& pattern);

private:
    QRegularExpression m_expression;
};
