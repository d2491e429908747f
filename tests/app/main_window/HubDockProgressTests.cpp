#include "FakeLauncherEntry.h"

#include "ZRApplicationPreferences.h"
#include "ui/main_window/ZRTrovikDockProgress.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QIcon>
#include <gtest/gtest.h>

namespace {
const QColor iconColour(200, 0, 0);

QImage plainIcon()
{
    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    icon.fill(iconColour);
    return icon;
}

bool isWhite(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); }
} // namespace

TEST(HubDockProgress, ArrowFillsFromItsTopAsTheQueueProgresses)
{
    ZRTrovikDockProgress dock(plainIcon(), false);
    struct Probe {
        int x, y;
        bool whiteAtHalf;
    };
    // The bar is 112 wide, from y 88 downwards; only the arrow (stem 99.5-156.5 from y 93.5) lets it show.
    const Probe probes[] = {
        { 128, 104, true },    // near the top of the stem, below the arrow's inner shadow
        { 128, 143, true },    // just above the bar's lower edge at 0.5
        { 128, 146, false },   // below the bar's lower edge
        { 128, 180, false },   // the head, above the tip's shadow
        { 80, 120, false },    // beside the stem, over the bar
        { 128, 90, false },    // over the bar, above the arrow
    };
    for (const double p : { 0.0, 0.5, 1.0 }) {
        FakeLauncherEntry* launcher = FakeLauncherEntry::install();
        dock.setProgressValue(p);
        const QImage image = dock.createProgressImage();
        ASSERT_EQ(image.size(), QSize(256, 256));
        for (const Probe& probe : probes) {
            const bool expected = p == 0.5 && probe.whiteAtHalf;
            EXPECT_EQ(isWhite(image, probe.x, probe.y), expected) << "p " << p << " at " << probe.x << "," << probe.y;
            if (!expected) {
                EXPECT_EQ(image.pixelColor(probe.x, probe.y), iconColour) << "p " << p << " at " << probe.x << "," << probe.y;
            }
        }
        EXPECT_EQ(launcher->progress.has_value(), p == 0.5) << "p " << p;
    }
}

TEST(HubDockProgress, WindowIconShowsTheProgressAndReturnsToThePlainIcon)
{
    FakeLauncherEntry::install();
    ZRTrovikDockProgress dock(plainIcon(), false);
    dock.setProgressValue(0.5);
    EXPECT_EQ(QGuiApplication::windowIcon().pixmap(256, 256).toImage().pixelColor(128, 104), QColor(Qt::white));
    dock.setProgressValue(1);
    EXPECT_EQ(QGuiApplication::windowIcon().pixmap(256, 256).toImage().pixelColor(128, 104), iconColour);
}

// The application's own icon half way, drawn for a look at the arrow and its shadow.
TEST(HubDockProgress, PictureOfTheIconHalfWay)
{
    FakeLauncherEntry::install();
    ZRTrovikDockProgress dock(QIcon(QStringLiteral(":/icons/trovik.svg")).pixmap(256, 256).toImage(), false);
    dock.setProgressValue(0.5);
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(dock.createProgressImage().save(folder + QStringLiteral("/taskbar-icon-progress.png")));
}

TEST(HubDockProgress, BadgeCountReachesTheLauncher)
{
    FakeLauncherEntry* launcher = FakeLauncherEntry::install();
    ZRTrovikDockProgress dock(plainIcon(), false);
    dock.setBadgeCount(3);
    dock.setBadgeCount(std::nullopt);
    EXPECT_EQ(launcher->countChanges, QList<std::optional<qint64>>({ 3, std::nullopt }));
}

TEST(HubDockProgress, LocaleTest)
{
    EXPECT_TRUE(ZRApplicationPreferences::isRussian(QLocale(QLocale::Russian, QLocale::Russia)));
    EXPECT_TRUE(ZRApplicationPreferences::isRussian(QLocale(QLocale::Russian, QLocale::Kazakhstan)));
    EXPECT_FALSE(ZRApplicationPreferences::isRussian(QLocale(QLocale::Ukrainian, QLocale::Ukraine)));
}
