#include "ui/util/ZRURLString.h"

#include <gtest/gtest.h>

TEST(IntakeURLString, ParsesOnlyWhatIsAWellFormedURL)
{
    const struct {
        const char* text;
        bool parses;
    } cases[] = {
        { "https://example.com/watch?v=1", true },
        { "httpfoo", true },                    // relative, but well-formed
        { "", false },
        { " https://example.com", false },      // leading space
        { "https://exa mple.com", false },
        { "https://example.com/a\"b", false },
        { "https://example.com/%zz", false },   // broken escape
        { "https://[::1", false },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(urlFromString(QString::fromUtf8(entry.text)).has_value(), entry.parses) << entry.text;
}
