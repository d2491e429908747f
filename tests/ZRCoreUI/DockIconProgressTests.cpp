/*
 * Checks that download progress is painted onto the application's window icon and passed to the
 * launcher, and that both return to normal when there is nothing to show. A fake launcher entry
 * records what it is told, while the drawn icon is read back from the application and sampled by
 * pixel. The window icon is shared by the whole process, so the fixture sets a plain one before
 * each test.
 */
#include "FakeLauncherEntry.h"
#include "ZRCoreUI/ZRDockIconProgress.h"

#include <QApplication>
#include <QPixmap>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QIcon plainIcon(const QColor& color)
{
    QPixmap pixmap(ZRDockIconProgress::imageSize, ZRDockIconProgress::imageSize);
    pixmap.fill(color);
    return QIcon(pixmap);
}

QImage currentWindowIcon()
{
    return QApplication::windowIcon().pixmap(ZRDockIconProgress::imageSize).toImage();
}

// Lightness along the middle line of the progress bar, from left (0) to right (1).
int barLightnessAt(const QImage& image, double position)
{
    // The bar's middle lies 1.25 eighths of the height above the bottom edge, and the bar covers
    // the width from 10% to 90%. In an image of 128 by 128, y is 128 - 20 = 108, and position 0.2
    // falls on x = int(128 * 0.26) = 33.
    const int y = image.height() - int(image.height() / 8.0 * 1.25);
    return qGray(image.pixel(int(image.width() * (0.1 + 0.8 * position)), y));
}

class FlagProgress : public ZRDockIconProgress {
public:
    QImage createProgressImage() override
    {
        // Counting before handing on to the real drawing shows whether an update made an image at
        // all.
        ++imagesMade;
        return ZRDockIconProgress::createProgressImage();
    }
    bool providesCustomIconEvenWithNoProgress() const override { return showFlag; }

    bool showFlag = true;
    int imagesMade = 0;
};

class DockIconProgress : public ::testing::Test {
protected:
    void SetUp() override { QApplication::setWindowIcon(plainIcon(Qt::blue)); }
    FakeLauncherEntry* launcher = FakeLauncherEntry::install();
};

} // namespace

TEST_F(DockIconProgress, DrawsTheFractionOnTheIconAndTellsTheLauncher)
{
    ZRDockIconProgress progress;
    progress.setProgressValue(0.5);
    const QImage icon = currentWindowIcon();
    // At one half the bar is light up to its middle, so 0.2 lies in the filled part and 0.8 in the
    // dark rest.
    EXPECT_GT(barLightnessAt(icon, 0.2), 200);
    EXPECT_LT(barLightnessAt(icon, 0.8), 100);
    EXPECT_EQ(launcher->progress, 0.5);

    progress.setProgressValue(std::nullopt);
    EXPECT_EQ(currentWindowIcon(), plainIcon(Qt::blue).pixmap(ZRDockIconProgress::imageSize).toImage());
    EXPECT_EQ(launcher->progress, std::nullopt);
}

TEST_F(DockIconProgress, KeepsValuesWithinZeroToOneAndShowsOnlyWorkUnderWay)
{
    struct Case {
        std::optional<double> given;
        std::optional<double> kept;
        bool shown;
    };
    // Values outside the range are clamped, so 1.7 is kept as 1.0 and -0.2 as 0.0, and NaN counts
    // as no value. Both ends are kept but not shown.
    const Case cases[] = {
        { 0.25, 0.25, true }, { 1.7, 1.0, false }, { 1.0, 1.0, false }, { -0.2, 0.0, false },
        { 0.0, 0.0, false },  { std::nan(""), std::nullopt, false },
    };
    // One object goes through all rows, so a row that shows nothing must also clear what an
    // earlier row drew, as 1.7 does after 0.25.
    ZRDockIconProgress progress;
    for (const Case& c : cases) {
        progress.setProgressValue(c.given);
        EXPECT_EQ(progress.progressValue(), c.kept);
        EXPECT_EQ(launcher->progress.has_value(), c.shown);
        const bool plain = currentWindowIcon() == plainIcon(Qt::blue).pixmap(ZRDockIconProgress::imageSize).toImage();
        EXPECT_EQ(plain, !c.shown);
    }
}

TEST_F(DockIconProgress, ASubclassMayKeepItsImageWithoutProgress)
{
    FlagProgress progress;
    progress.updateDockIcon();
    EXPECT_EQ(progress.imagesMade, 1);
    progress.showFlag = false;
    progress.updateDockIcon();
    // With the flag off and no progress set, the update makes no new image and puts the plain icon
    // back.
    EXPECT_EQ(progress.imagesMade, 1);
    EXPECT_EQ(currentWindowIcon(), plainIcon(Qt::blue).pixmap(ZRDockIconProgress::imageSize).toImage());
}

TEST_F(DockIconProgress, ShowsAndHidesTheBadgeCount)
{
    ZRDockIconProgress::setBadgeCount(3);
    EXPECT_EQ(launcher->count, 3);
    ZRDockIconProgress::setBadgeCount(std::nullopt);
    EXPECT_EQ(launcher->countChanges, (QList<std::optional<qint64>> { 3, std::nullopt }));
}
