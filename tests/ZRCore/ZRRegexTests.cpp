/*
 * Runs tables of patterns through ZRRegex to pin down what each option changes and how patterns
 * that do not compile behave.
 */
#include "ZRCore/ZRRegex.h"

#include <gtest/gtest.h>

TEST(ZRRegex, MatchesAnywhereUnderItsOptions)
{
    // The search is not anchored, so "watch" is found in the middle of an address. The third row
    // fails because at least one character and a dot must stand before "example". With comments
    // allowed, "a b # comment" shrinks to ab. A pattern that does not compile matches nothing, not
    // even its own text.
    const struct {
        const char* pattern;
        int options;
        const char* text;
        bool matches;
    } cases[] = {
        { "^https://[^/]+\\.example\\.com/", 1, "HTTPS://www.Example.com/watch?v=1", true },
        { "^https://[^/]+\\.example\\.com/", 0, "HTTPS://www.Example.com/watch", false },
        { "^https://[^/]+\\.example\\.com/", 1, "https://example.com/", false },
        { "watch", 0, "https://example.com/watch?v=1", true },
        { "a.c", ZRRegex::IgnoreMetacharacters, "abc", false },
        { "a.c", ZRRegex::IgnoreMetacharacters, "xa.cx", true },
        { "a.c", 0, "a\nc", false },
        { "a.c", ZRRegex::DotMatchesLineSeparators, "a\nc", true },
        { "^two$", 0, "one\ntwo", false },
        { "^two$", ZRRegex::AnchorsMatchLines, "one\ntwo", true },
        { "a b # comment", ZRRegex::AllowCommentsAndWhitespace, "xab", true },
        { "(unclosed", 0, "(unclosed", false },
    };
    for (const auto& row : cases)
        EXPECT_EQ(ZRRegex(QString::fromLatin1(row.pattern), row.options).matches(QString::fromLatin1(row.text)), row.matches)
            << row.pattern << " on " << row.text;
}

TEST(ZRRegex, ValidateTellsWhetherAPatternCompiles)
{
    EXPECT_TRUE(ZRRegex::validate(QStringLiteral("^https://(www\\.)?example\\.com/.*")));
    // An empty pattern compiles, so it counts as valid.
    EXPECT_TRUE(ZRRegex::validate(QString()));
    EXPECT_FALSE(ZRRegex::validate(QStringLiteral("(unbalanced")));
    EXPECT_FALSE(ZRRegex::validate(QStringLiteral("[a-")));
    // A lone * has nothing to repeat.
    EXPECT_FALSE(ZRRegex(QStringLiteral("*")).errorString().isEmpty());
}
