#include "ui/util/ZRApplicationIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace {
const QString resources = QStringLiteral(TROVIK_TEST_DATA_DIR "/../../../resources");

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}
} // namespace

TEST(ApplicationIcon, IsBuiltInAndNamedAsTheLauncherEntryAsksForIt)
{
    const QIcon icon = ZRApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    // A drawn picture, not a plain square, at the sizes the taskbar, About and the alerts use.
    for (const int size : { 16, 48, 96, 256 }) {
        const QImage picture = icon.pixmap(size).toImage();
        EXPECT_EQ(picture.width(), size);
        EXPECT_GT(distinctColours(picture), 4) << size;
    }

    // The launcher entry names the icon that the build installs under the icon theme.
    QSettings desktop(resources + QStringLiteral("/trovik.desktop"), QSettings::IniFormat);
    const QString name = desktop.value(QStringLiteral("Desktop Entry/Icon")).toString();
    EXPECT_EQ(name, QStringLiteral("trovik"));
    EXPECT_TRUE(QFileInfo::exists(resources + QStringLiteral("/icons/") + name + QStringLiteral(".svg")));
}
