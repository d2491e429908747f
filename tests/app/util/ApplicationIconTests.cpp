#include "ui/status_bar_item/ZRTrayIcon.h"
#include "ui/util/ZRApplicationIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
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

// Writes the tray's states on a dark and a light panel to test-output/tray-icons.png for a look.
TEST(ApplicationIcon, TrayStatesReadOnDarkAndLightPanels)
{
    const QList<double> progresses { 0, 0.3, 0.75 };
    const QList<QColor> panels { QColor(30, 30, 32), QColor(236, 236, 236) };
    const int cell = 56;
    QImage sheet(cell * int(progresses.size()) * 2, cell * 2, QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (qsizetype row = 0; row < panels.size(); ++row) {
        const QColor panel = panels[row];
        const QColor text = panel.lightnessF() > 0.5 ? Qt::black : Qt::white;
        for (qsizetype column = 0; column < progresses.size(); ++column) {
            for (int big = 0; big < 2; ++big) {
                const QRect box(int(column * 2 + big) * cell, int(row) * cell, cell, cell);
                painter.fillRect(box, panel);
                const int size = big ? 48 : 22;
                const QImage icon = ZRTrayIcon::image(size, progresses[column], text, false);
                painter.drawImage(box.center() - QPoint(size / 2, size / 2), icon);
                // The glyph stands out from its panel in every state.
                EXPECT_GT(distinctColours(icon), 2);
            }
        }
    }
    painter.end();
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/tray-icons.png"), "PNG"));
}
