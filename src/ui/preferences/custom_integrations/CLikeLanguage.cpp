/*
 * Finds where C-style comments begin and where a block comment ends, and leaves every other
 * decision, strings included, to StringAwareLanguage.
 */
#include "ui/preferences/custom_integrations/CLikeLanguage.h"

ProgrammingLanguage::PositionType CLikeLanguage::positionType(qsizetype position, const Text& text, PositionType current) const
{
    if (current == PositionType::normal && text.is(position, u'/')) {
        if (text.is(position + 1, u'/'))
            return PositionType::lineComment;
        if (text.is(position + 1, u'*'))
            return PositionType::blockCommentStart;
    }
    // The closer's asterisk must come after the opener's: "/*/" is no whole comment, "/**/" is.
    if (current == PositionType::blockCommentBody && text.is(position, u'/') && text.is(position - 1, u'*')
        && position - 1 > text.openedAt + 1)
        return PositionType::blockCommentEnd;
    return StringAwareLanguage::positionType(position, text, current);
}
