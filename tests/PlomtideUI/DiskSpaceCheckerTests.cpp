/*
 * Checks how free space is judged against a threshold, when an earlier result is reused, and how a
 * real volume is read. The first two tests pass in their own reader function, so the number of
 * free bytes is known. The last one leaves the reader out and so asks the file system. The final
 * argument of a check is the greatest age a reused result may have.
 */
#include "PlomtideUI/DiskSpaceChecker.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using Result = DiskSpaceChecker::Result;

TEST(DiskSpaceChecker, JudgesFreeSpaceAgainstTheThreshold)
{
    // The threshold of 200 is itself enough: 199 is Insufficient, 200 is Sufficient. A missing
    // reading is Unknown, not Insufficient. The raw values pin the numbers of the enum.
    const struct {
        std::optional<qint64> freeBytes;
        Result expected;
        int rawValue;
    } cases[] = {
        { 100, Result::Insufficient, 2 },
        { 199, Result::Insufficient, 2 },
        { 200, Result::Sufficient, 1 },
        { 5000, Result::Sufficient, 1 },
        { std::nullopt, Result::Unknown, 0 },
    };
    for (const auto& entry : cases) {
        DiskSpaceChecker checker(200, [&](const QString&) { return entry.freeBytes; });
        const Result result = checker.checkDiskSpaceForItem(QStringLiteral("/downloads"), QStringLiteral("Title"), 0);
        EXPECT_EQ(result, entry.expected) << entry.freeBytes.value_or(-1);
        EXPECT_EQ(static_cast<int>(result), entry.rawValue);
    }
}

TEST(DiskSpaceChecker, ReusesAResultOnlyWithinTheAllowedAge)
{
    int reads = 0;
    qint64 freeBytes = 1000;
    DiskSpaceChecker checker(500, [&](const QString&) {
        ++reads;
        return std::optional<qint64>(freeBytes);
    });
    EXPECT_EQ(checker.checkDiskSpaceForItem(QStringLiteral("/a"), {}, 0), Result::Sufficient);
    // From here a new read gives Insufficient, since 10 is below 500, so Sufficient can only be a
    // reused result.
    freeBytes = 10;
    EXPECT_EQ(checker.checkDiskSpaceForItem(QStringLiteral("/a"), {}, 60), Result::Sufficient); // cached
    EXPECT_EQ(checker.checkDiskSpaceForItem(QStringLiteral("/b"), {}, 60), Result::Insufficient); // other folder
    EXPECT_EQ(checker.checkDiskSpaceForItem(QStringLiteral("/a"), {}, 0), Result::Insufficient); // age 0: read again
    // The reads are the first /a, then /b, then /a with age 0. The reused result adds none.
    EXPECT_EQ(reads, 3);
}

TEST(DiskSpaceChecker, ReadsTheRealVolumeOfAFolderOrItsNearestParent)
{
    QTemporaryDir folder;
    // Neither level of this path exists, so the space must come from the nearest parent that does.
    const QString notYetCreated = folder.filePath(QStringLiteral("later/deeper"));
    EXPECT_EQ(DiskSpaceChecker(0).checkDiskSpaceForItem(folder.path(), {}, 0), Result::Sufficient);
    EXPECT_EQ(DiskSpaceChecker(0).checkDiskSpaceForItem(notYetCreated, {}, 0), Result::Sufficient);
    constexpr qint64 moreThanAnyDisk = std::numeric_limits<qint64>::max();
    EXPECT_EQ(DiskSpaceChecker(moreThanAnyDisk).checkDiskSpaceForItem(notYetCreated, {}, 0), Result::Insufficient);
}
