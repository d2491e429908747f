/*
 * Translates option bits into QRegularExpression options and compiles the pattern on construction;
 * an invalid pattern matches nothing.
 */
#include "ZRCore/ZRRegex.h"

namespace {
QRegularExpression::PatternOptions patternOptions(int options)
{
    // Set for every pattern, so classes such as \w and \d also cover letters and digits beyond
    // ASCII.
    QRegularExpression::PatternOptions result = QRegularExpression::UseUnicodePropertiesOption;
    if (options & ZRRegex::CaseInsensitive)
        result |= QRegularExpression::CaseInsensitiveOption;
    if (options & ZRRegex::AllowCommentsAndWhitespace)
        result |= QRegularExpression::ExtendedPatternSyntaxOption;
    if (options & ZRRegex::DotMatchesLineSeparators)
        result |= QRegularExpression::DotMatchesEverythingOption;
    if (options & ZRRegex::AnchorsMatchLines)
        result |= QRegularExpression::MultilineOption;
    return result;
}
} // namespace

// With IgnoreMetacharacters the pattern is escaped and taken literally: "a.b" then no longer
// matches "axb".
ZRRegex::ZRRegex(const QString& pattern, int options)
    : m_expression(options & IgnoreMetacharacters ? QRegularExpression::escape(pattern) : pattern, patternOptions(options))
{
}

// A match anywhere in the text is enough; a whole-text test needs anchors in the pattern.
bool ZRRegex::matches(const QString& text) const { return isValid() && m_expression.match(text).hasMatch(); }

// Checks regular expression syntax, so "(" fails here although it works with IgnoreMetacharacters.
bool ZRRegex::validate(const QString& pattern) { return ZRRegex(pattern, CaseInsensitive).isValid(); }
