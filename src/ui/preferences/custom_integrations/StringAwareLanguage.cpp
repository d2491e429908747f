/*
 * Finds where double-quoted strings open and close; at other characters the state passed in is
 * returned unchanged.
 */
#include "ui/preferences/custom_integrations/StringAwareLanguage.h"

ProgrammingLanguage::PositionType StringAwareLanguage::positionType(qsizetype position, const Text& text, PositionType current) const
{
    if (!text.is(position, u'"'))
        return current;
    if (current == PositionType::normal)
        return PositionType::stringStart;
    // A quote inside a comment changes nothing.
    if (current != PositionType::stringBody)
        return current;
    // An odd run of backslashes escapes the quote: \" continues the string, while \\" ends it.
    qsizetype backslashes = 0;
    for (qsizetype before = position - 1; text.is(before, u'\\'); --before)
        ++backslashes;
    return backslashes % 2 == 0 ? PositionType::stringEnd : PositionType::stringBody;
}
