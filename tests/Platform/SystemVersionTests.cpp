/*
 * Checks that the system version comes from TROVIK_SYSTEM_VERSION, with 26.0 when it is unset or
 * malformed, and how isAtLeast() compares against it. The variable belongs to the whole process
 * and a change shows in the next query, so tests set it just before asking.
 */
#include "Platform/SystemVersion.h"

#include <gtest/gtest.h>

using Platform::SystemVersion;

namespace {
// Sets TROVIK_SYSTEM_VERSION for one test and restores the absence afterwards.
class SystemVersionTest : public ::testing::Test {
protected:
    void TearDown() override { qunsetenv("TROVIK_SYSTEM_VERSION"); }
};
} // namespace

TEST_F(SystemVersionTest, DefaultsToTwentySixWithoutSetting)
{
    // The variable may have been inherited from the environment that started the tests.
    qunsetenv("TROVIK_SYSTEM_VERSION");
    EXPECT_EQ(SystemVersion::current(), QVersionNumber(26, 0));
    EXPECT_TRUE(SystemVersion::isAtLeast(26));
    EXPECT_FALSE(SystemVersion::isAtLeast(26, 1));
}

TEST_F(SystemVersionTest, SettingChoosesTheVersion)
{
    // Blanks around the value are ignored, and the number of parts is kept: "13" gives a version
    // of one part, which QVersionNumber does not treat as equal to 13.0.
    const struct {
        const char* setting;
        QVersionNumber expected;
    } cases[] = {
        { "14.2", QVersionNumber(14, 2) },
        { "13", QVersionNumber(13) },
        { " 15.0.1 ", QVersionNumber(15, 0, 1) },
    };
    for (const auto& test : cases) {
        qputenv("TROVIK_SYSTEM_VERSION", test.setting);
        EXPECT_EQ(SystemVersion::current(), test.expected) << test.setting;
    }
}

TEST_F(SystemVersionTest, GatesCompareMajorThenMinor)
{
    qputenv("TROVIK_SYSTEM_VERSION", "14.2");
    EXPECT_TRUE(SystemVersion::isAtLeast(14));
    EXPECT_TRUE(SystemVersion::isAtLeast(14, 2));
    EXPECT_FALSE(SystemVersion::isAtLeast(14, 3));
    EXPECT_FALSE(SystemVersion::isAtLeast(26));
    // The major number decides first: 14.2 is at least 13.9 although 2 is less than 9.
    EXPECT_TRUE(SystemVersion::isAtLeast(13, 9));
}

TEST_F(SystemVersionTest, MalformedSettingFallsBackToDefault)
{
    // A setting is taken whole or not at all: "14.2beta" is not read as 14.2, nor "14.x" as 14.
    for (const char* setting : { "fourteen", "14.x", "-1", "14.2beta", "" }) {
        qputenv("TROVIK_SYSTEM_VERSION", setting);
        EXPECT_EQ(SystemVersion::current(), SystemVersion::defaultVersion()) << setting;
    }
}
