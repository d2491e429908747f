// Renders rows in their main states to PNG files under the build's test-output folder, so a
// reviewer can look at them: queue-rows.png (newer look) and queue-rows-older.png.
#include "table_view/RowTestSupport.h"

#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadRowMenu.h"
#include "PlomtideUI/PTTooltipButton.h"
#include "ui/main_window/table_view/ZRDownloadCollectionViewItemSubviews.h"

#include <QDir>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;

// Makes a 320 by 180 thumbnail in memory: a diagonal gradient from `from` at the top left to `to`
// at the bottom right, with a translucent white disc of radius 45 around (230, 70). The gradient
// fill covers the whole image, which matters because a new QImage starts with undefined pixels.
QImage preview(QColor from, QColor to)
{
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 180);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(230, 70), 45, 45);
    return image;
}

// One cell of the picture. A missing image leaves the metadata without a preview URL. `arrange`
// brings the downloader to the wanted state and runs once the downloader has its metadata and is
// in the queue.
struct RowState {
    QString title;
    QString host;
    std::function<void(RowTestDownloader&)> arrange;
    std::optional<QImage> image;
    // Meant for one entry at a time: render() keeps a single hovered row, so with several marked
    // only the last would get the pointer.
    bool pointerInside = false;
};

// Builds one window with a row per state, lets it settle, saves a grab of it and returns the
// file's path. The checks here are the EXPECT kind because gtest's ASSERT macros need a function
// that returns void; a failed save therefore still returns a path, and the caller finds out by
// loading the file.
QString render(const QString& fileName)
{
    // Declared before the window, so the window and the rows in it are destroyed first, while the
    // queue still exists.
    RowTestQueue queue;
    const QList<RowState> states {
        { "Preparing a new link", "www.example.com", [](RowTestDownloader& d) { d.putInState(State::Preparing); }, std::nullopt },
        { "Waiting for the start button", "videos.example.org",
            [](RowTestDownloader& d) { d.setPriority(ZRDownloader::Priority::Manual); d.setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::MP4, 1280, 720)); },
            preview(QColor(40, 90, 160), QColor(10, 20, 40)) },
        { "Mountain lake at dawn, filmed from the old stone bridge through all four seasons (director's cut)", "videos.example.org",
            [](RowTestDownloader& d) {
                d.setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::MP4, 1920, 1080));
                d.start();
                // The fraction, the text and the byte counts agree: 45.7 of 100 million bytes is
                // 0.457.
                d.report(0.457, "45.7 MB of 100 MB, 2.1 MB/s", 45'700'000, 100'000'000);
            },
            // Bright, as a snowy or sunlit picture is: the row's white text must stay readable on it.
            preview(QColor(250, 248, 235), QColor(205, 232, 255)) },
        { "Paused lecture", "talks.example.net",
            [](RowTestDownloader& d) { d.setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::WebM, 1280, 720)); d.start(); d.report(0.3, "", 3, 10); d.pause(); },
            preview(QColor(120, 60, 140), QColor(20, 10, 30)) },
        { "Evening news, live", "live.example.com",
            [](RowTestDownloader& d) {
                d.setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::TS, 1280, 720, true));
                // 1830 seconds is 30 and a half minutes, counted from the moment of the run, so
                // the date differs between runs.
                d.setAutomaticStopDate(QDateTime::currentDateTime().addSecs(1830));
                d.start();
                d.report(0.2, "12 MB", 12'000'000);
            },
            preview(QColor(160, 40, 40), QColor(30, 10, 10)) },
        { "Finished concert recording", "music.example.com",
            [](RowTestDownloader& d) { d.setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::MP4, 1920, 1080)); d.report(1, "", 250'000'000, 250'000'000); d.end(); },
            preview(QColor(255, 236, 160), QColor(255, 252, 245)) },
        { "A page that went away", "old.example.com",
            [](RowTestDownloader& d) { d.endWith(ErrorType::NotFound, "The server answered 404."); }, std::nullopt },
        // The pointer rests on this one: the quality and postprocessing choices replace the status line.
        { "Choosing before the start", "videos.example.org",
            [](RowTestDownloader& d) {
                // The title parts are set before the quality is offered and selected, so that both
                // places hold the same value. The flag marks the part drawn as a badge, here the
                // format.
                ZRVideoQuality hd = rowTestQuality(ZRVideoQuality::Format::MP4, 1920, 1080);
                hd.titleParts = { { "1080p", false }, { "MP4", true } };
                d.offer({ { rowTestQuality(ZRVideoQuality::Format::MP4, 640, 360), hd }, {} });
                d.setSelectedQuality(hd);
                d.setPostprocessingOption(ZRDownloader::PostProcessingOption::AudioOnly);
            },
            preview(QColor(30, 120, 150), QColor(5, 25, 35)), true },
        { "Stopped halfway", "videos.example.org",
            [](RowTestDownloader& d) { d.start(); d.report(0.5, "", 5, 10); d.stop(); },
            preview(QColor(90, 90, 90), QColor(20, 20, 20)) },
    };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Queue rows"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(36, 36, 38));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&window);
    ZRDownloadCollectionViewItem* hovered = nullptr;
    grid->setSpacing(12);
    grid->setContentsMargins(12, 12, 12, 12);
    // The index fills a grid of four columns: state 7 goes to row 1, column 3, and state 8, the
    // ninth, starts row 2. It also makes the page URL, the preview URL and the duration differ
    // from row to row.
    for (qsizetype i = 0; i < states.size(); ++i) {
        const RowState& state = states[i];
        auto* downloader = new RowTestDownloader(QUrl(QStringLiteral("https://%1/watch/%2").arg(state.host).arg(i)));
        ZRDownloader::Metadata metadata;
        metadata.title = state.title;
        metadata.duration = 754 + 97 * i;
        if (state.image) {
            metadata.previewImageURL = QUrl(QStringLiteral("https://img.example.com/%1.jpg").arg(i));
            // Stored under the same URL that the metadata carries, and before the row is bound, so
            // the picture is there when the row asks for it.
            queue.services->readyImages.insert(*metadata.previewImageURL, *state.image);
        }
        downloader->setMetadata(metadata);
        queue.add(downloader);
        // Runs before the row is bound, so the row meets the downloader already in its final state
        // and need not follow the changes.
        state.arrange(*downloader);
        auto* row = new ZRDownloadCollectionViewItem;
        row->setFixedSize(row->sizeHint());
        row->setDownloader(downloader);
        grid->addWidget(row, int(i / 4), int(i % 4));
        if (state.pointerInside)
            hovered = row;
    }
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (hovered) {
        // Called directly, so the picture does not depend on where the real pointer is. It follows
        // the exposure wait, so the hover options appear in a window that is on screen.
        hovered->mouseEntered();
        EXPECT_TRUE(hovered->areHoverOptionsVisible());
    }
    QTest::qWait(400);   // fills and fades reach their values

    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    EXPECT_TRUE(window.grab().save(path, "PNG"));
    return path;
}
} // namespace

TEST(RowPicture, RendersRowsInSeveralStates)
{
    // Reading the file back tests the save as well: a missing or broken file gives a null image.
    const QImage image(render(QStringLiteral("queue-rows.png")));
    ASSERT_FALSE(image.isNull());
    // Nine states in four columns make three rows, so the picture is at least 1280 by 540. With
    // fewer than nine states the third row would go and the height limit would have to change.
    EXPECT_GE(image.width(), 4 * 320);
    EXPECT_GE(image.height(), 3 * 180);
}

TEST(RowPicture, RendersRowsInTheOlderLook)
{
    // Has to be in place before render() creates its widgets. It is removed again before the
    // ASSERT, which leaves the test at once on failure and would otherwise carry the older look
    // into later tests in the process.
    qputenv("TROVIK_SYSTEM_VERSION", "14.0");
    const QImage image(render(QStringLiteral("queue-rows-older.png")));
    qunsetenv("TROVIK_SYSTEM_VERSION");
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 4 * 320);
}

namespace {
// The row's context menu, open at the options button as a click leaves it.
std::pair<QMenu*, QWidget*> contextMenu(ZRDownloadCollectionViewItem* row) { return { row->makeContextMenu(), row->optionsButton() }; }

// The row bound to `downloader` with the menu that `open` gives, shown below the button it belongs to.
void renderWithMenu(RowTestQueue& queue, RowTestDownloader* downloader, const QImage& thumbnail, bool pointerInside, const QString& fileName,
    const std::function<std::pair<QMenu*, QWidget*>(ZRDownloadCollectionViewItem*)>& open = contextMenu)
{
    ZRDownloader::Metadata metadata = downloader->metadata();
    metadata.previewImageURL = QUrl(QStringLiteral("https://img.example.com/%1.jpg").arg(fileName));
    queue.services->readyImages.insert(*metadata.previewImageURL, thumbnail);
    downloader->setMetadata(metadata);

    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(36, 36, 38));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setFixedSize(620, 580);
    auto* row = new ZRDownloadCollectionViewItem(&window);
    row->setFixedSize(row->sizeHint());
    row->move(12, 12);
    row->setDownloader(downloader);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (pointerInside) {
        row->mouseEntered();
        ASSERT_TRUE(row->areHoverOptionsVisible());
    }
    QTest::qWait(400);

    // The menu is opened only after the hover options and fades have settled, so `open` may rely
    // on buttons that show under the pointer.
    const auto [menu, button] = open(row);
    // The button's bottom left corner in window coordinates. The pop-up needs it as a global
    // position, the painter below as a position in the image.
    const QPoint at = button->mapTo(&window, QPoint(0, button->height()));
    menu->popup(window.mapToGlobal(at));
    QTest::qWait(200);
    // A menu is a window of its own and is not part of this grab, so its own grab is painted in at
    // the same point.
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    painter.drawPixmap(at, menu->grab());
    painter.end();
    menu->close();

    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + fileName, "PNG"));
    EXPECT_LE(at.y() + menu->sizeHint().height(), image.height()) << "the whole menu is in the picture";
}
} // namespace

// The context menu of a failed download with a referer: queue-row-menu.png.
TEST(RowPicture, RendersARowWithItsContextMenuOpen)
{
    RowTestQueue queue;
    auto* downloader = new RowTestDownloader(QUrl(QStringLiteral("https://cdn.example.com/v/lecture.mp4")));
    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("Lecture on river deltas");
    downloader->setMetadata(metadata);
    downloader->setRefererURL(QUrl(QStringLiteral("https://talks.example.net/deltas")));
    queue.add(downloader);
    // The download fails after the referer is set, and both come before the row and its menu
    // exist, so the menu is built from the final state.
    downloader->endWith(ErrorType::HTTPError, "The server answered 403.");
    renderWithMenu(queue, downloader, preview(QColor(40, 110, 90), QColor(10, 30, 25)), false, QStringLiteral("queue-row-menu.png"));
}

// A live stream waiting to start, the pointer on it and its menu open: queue-row-hover-menu.png.
TEST(RowPicture, RendersAHoveredLiveStreamWithItsContextMenuOpen)
{
    RowTestQueue queue;
    auto* downloader = new RowTestDownloader(QUrl(QStringLiteral("https://live.example.com/news/index.m3u8")));
    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("Evening news, live");
    downloader->setMetadata(metadata);
    ZRVideoQuality live = rowTestLiveQuality();
    live.titleParts = { { QStringLiteral("720p"), false }, { QStringLiteral("TS"), true } };
    downloader->offer({ { live }, {} });
    downloader->setSelectedQuality(live);
    queue.add(downloader);
    renderWithMenu(queue, downloader, preview(QColor(160, 40, 40), QColor(30, 10, 10)), true, QStringLiteral("queue-row-hover-menu.png"));
}

// The quality pop-up of a waiting download open, its formats drawn as badges: queue-row-qualities.png.
TEST(RowPicture, RendersTheQualityChoiceWithItsBadges)
{
    RowTestQueue queue;
    auto* downloader = new RowTestDownloader(QUrl(QStringLiteral("https://videos.example.org/watch/7")));
    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("Harbour at night");
    downloader->setMetadata(metadata);
    // Makes a quality whose title has the format as a badge part. Audio passes 0 by 0 for the size
    // and gives a bitrate instead.
    auto quality = [](ZRVideoQuality::Format format, int width, int height, const QString& title, int bitrate = 0) {
        ZRVideoQuality made = rowTestQuality(format, width, height);
        made.bitrate = bitrate;
        made.titleParts = { { title, false }, { ZRVideoQuality::stringValue(format), true } };
        return made;
    };
    const ZRVideoQuality hd = quality(ZRVideoQuality::Format::MP4, 1920, 1080, QStringLiteral("1080p"));
    downloader->offer({ { quality(ZRVideoQuality::Format::WebM, 1280, 720, QStringLiteral("720p")), hd,
                          quality(ZRVideoQuality::Format::M4A, 0, 0, QStringLiteral("128 kbit/s"), 128) },
        {} });
    downloader->setSelectedQuality(hd);
    queue.add(downloader);
    renderWithMenu(queue, downloader, preview(QColor(30, 60, 120), QColor(5, 10, 30)), true, QStringLiteral("queue-row-qualities.png"),
        [](ZRDownloadCollectionViewItem* row) {
            // The button's own menu is used instead of a new one. It is looked up after the row
            // was bound and hovered, and sized to its content before it is shown.
            QMenu* menu = row->qualitiesPopUpButton()->menu();
            menu->adjustSize();
            return std::pair<QMenu*, QWidget*> { menu, row->qualitiesPopUpButton() };
        });
}
