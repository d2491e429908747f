#include "TrovikCore/hls/ZRSegmentSlots.h"

#include <gtest/gtest.h>

#include <QString>

// Two tracks sharing two slots: a slot given back goes to the one waiting, so they take turns, and
// a track woken with nothing left to fetch hands its slot on.
TEST(SegmentSlots, AGivenBackSlotGoesToTheTrackWaitingInLine)
{
    ZRSegmentSlots shared(2);
    QString woken;
    const int picture = 0, sound = 0;
    const auto wakes = [&](const char* name) { return [&woken, name] { woken += QLatin1String(name); }; };

    EXPECT_TRUE(shared.take(&picture, wakes("picture")));
    EXPECT_TRUE(shared.take(&picture, wakes("picture")));
    EXPECT_FALSE(shared.take(&sound, wakes("sound")));
    EXPECT_FALSE(shared.take(&sound, wakes("sound"))); // in line once
    EXPECT_FALSE(shared.take(&picture, wakes("picture")));

    shared.give(); // the picture's: to the sound, first in line
    EXPECT_EQ(woken, QStringLiteral("sound"));
    shared.give(); // the picture's again: to the picture, waiting behind it
    EXPECT_EQ(woken, QStringLiteral("soundpicture"));
    shared.give();
    EXPECT_EQ(woken, QStringLiteral("soundpicture")); // nobody waits: the slot is free
    EXPECT_TRUE(shared.take(&sound, wakes("sound")));

    // A track that ended leaves the line.
    EXPECT_FALSE(shared.take(&picture, wakes("picture")));
    shared.forget(&picture);
    shared.give();
    EXPECT_TRUE(shared.take(&sound, wakes("sound")));
    EXPECT_EQ(woken, QStringLiteral("soundpicture"));
}
