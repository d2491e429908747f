/*
 * Checks the small parts a download row is built from: the thumbnail with its placeholder name and
 * hold-to-drag gesture, the title label, the format badge and the rich menu action. Mouse gestures
 * run through QTest with real timers and are observed through two recording classes, while drawing
 * is checked by reading single pixels. The thumbnail's name provider and the thumbnail preference
 * are static, so the test that changes them puts them back.
 */
#include "table_view/RowTestSupport.h"

#include "ZRApplicationPreferences.h"
#include "ui/main_window/table_view/ZRDownloadTitleTextField.h"
#include "ui/main_window/table_view/ZRFormatTextAttachment.h"
#include "ui/main_window/table_view/ZRRichMenuAction.h"
#include "ui/main_window/table_view/ZRThumbnailImageView.h"

#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
// Keeps each drag request in a list instead of starting a real drag, so the gesture can be tested
// up to that point.
class RecordingThumbnail : public ZRThumbnailImageView {
public:
    QList<DragRequest> drags;

protected:
    void runDrag(const DragRequest& request) override { drags.append(request); }
};

// Acts as the row behind the title and counts the presses that reach it.
class ClickCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Returns a download owned by `owner`. It meets both conditions for dragging, a file URL and an
// end without error; the path is only assigned, and no file is written here.
RowTestDownloader* finishedWithFile(QObject* owner)
{
    auto* downloader = new RowTestDownloader;
    downloader->setParent(owner);
    downloader->placeFile(QUrl::fromLocalFile(TestEnvironment::current().root() + QStringLiteral("/clip.mp4")));
    downloader->end();
    return downloader;
}
} // namespace

TEST(RowThumbnail, ShowsTheDownloadsNameOnBlackUntilAnImageIsSet)
{
    QObject owner;
    auto* downloader = new RowTestDownloader(QUrl(QStringLiteral("https://www.clips.example/v/1")));
    downloader->setParent(&owner);
    ZRThumbnailImageView view;
    view.resize(160, 90);
    view.setDownloader(downloader);
    EXPECT_EQ(view.downloaderName(), QStringLiteral("clips.example"));

    // The provider's answer takes precedence over the host. The download is bound again after this
    // and each later change, so that the view takes it up.
    ZRThumbnailImageView::setNameProvider([](const ZRDownloader&) { return std::optional<QString>("My Integration"); });
    view.setDownloader(downloader);
    EXPECT_EQ(view.downloaderName(), QStringLiteral("My Integration"));
    const QImage placeholder = view.grab().toImage();
    EXPECT_EQ(placeholder.pixelColor(2, 2), QColor(Qt::black));
    bool hasWhite = false;
    // The scan covers the middle band of the 90-point-high view and stops at the first bright
    // pixel. The limit of 200 accepts antialiased edges and does not depend on where a font puts
    // its strokes.
    for (int y = 20; y < 70 && !hasWhite; ++y)
        for (int x = 0; x < placeholder.width() && !hasWhite; ++x)
            hasWhite = placeholder.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(hasWhite) << "the name is drawn in white in the middle";

    ZRApplicationPreferences::disableThumbnails.set(true);
    view.setDownloader(downloader);
    EXPECT_FALSE(view.downloaderName().has_value());
    ZRApplicationPreferences::disableThumbnails.set(false);
    view.setDownloader(nullptr);
    EXPECT_FALSE(view.downloaderName().has_value());
    // The provider is shared by all thumbnail views, so it is cleared for the tests that follow.
    ZRThumbnailImageView::setNameProvider({});
}

TEST(RowThumbnail, HoldingOnAFinishedFileForASecondDragsItOut)
{
    QObject owner;
    RecordingThumbnail view;
    view.resize(160, 90);
    view.setDownloader(finishedWithFile(&owner));

    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_TRUE(view.isWaitingToDrag());
    // QTest waits 200 ms before it sends the release, which falls within the hold time.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, 40), 200);
    EXPECT_FALSE(view.isWaitingToDrag());
    // Waits longer than a full hold, so a timer still running after the release would show up as a
    // recorded drag.
    QTest::qWait(ZRThumbnailImageView::dragHoldMilliseconds + 100);
    EXPECT_TRUE(view.drags.isEmpty()) << "released early: no drag";

    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 40));
    // Runs the event loop until the hold timer has fired, for at most three seconds; the ASSERT
    // protects the access to the first drag below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.drags.isEmpty(); }, 3000));
    const RecordingThumbnail::DragRequest& drag = view.drags.constFirst();
    EXPECT_EQ(drag.fileURL, view.downloader()->fileURL());
    EXPECT_EQ(drag.hotSpot, QPoint(drag.image.width(), 0)) << "the icon's upper-right corner sits under the pointer";
    EXPECT_EQ(drag.action, Qt::CopyAction);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, 40));
}

// Each row lacks one condition: the first has no file URL, the second has started but not ended,
// and the third ended with an error. The press must not even begin the wait.
TEST(RowThumbnail, OnlyAFinishedDownloadWithAFileCanBeDragged)
{
    struct Case {
        const char* name;
        std::function<void(RowTestDownloader&)> arrange;
    };
    const QList<Case> cases {
        { "file location unknown", [](RowTestDownloader& d) { d.end(); } },
        { "not finished", [](RowTestDownloader& d) { d.placeFile(QUrl::fromLocalFile("/tmp/a.mp4")); d.start(); } },
        { "finished with an error", [](RowTestDownloader& d) { d.placeFile(QUrl::fromLocalFile("/tmp/a.mp4")); d.endWith(ZRError::ErrorType::NotFound); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the view, so it is still alive when the view that points to it is
        // destroyed.
        RowTestDownloader downloader;
        c.arrange(downloader);
        RecordingThumbnail view;
        view.setDownloader(&downloader);
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(view.isWaitingToDrag());
    }
}

TEST(RowTitleLabel, ClicksPassThroughUnlessItHasADoubleAction)
{
    ClickCounter row;
    row.resize(200, 60);
    auto* title = new ZRDownloadTitleTextField(&row);
    title->setText(QStringLiteral("A clip"));
    title->setGeometry(0, 0, 200, 30);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));

    // The click goes to the window, not to a widget, so Qt itself finds the target under the
    // pointer. Sent to the title directly, it would skip the pass-through being tested.
    QTest::mouseClick(row.windowHandle(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(row.presses, 1) << "without a double action the row behind gets the click";

    int sent = 0;
    title->setDoubleAction([&](ZRDownloadTitleTextField* sender) {
        EXPECT_EQ(sender, title);
        ++sent;
    });
    // With an action set the label takes the click itself, although it acts only on a double
    // click.
    QTest::mouseClick(row.windowHandle(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(sent, 0) << "a single click does nothing";
    QTest::mouseDClick(row.windowHandle(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(sent, 1);
}

TEST(RowFormatBadge, IsItsTextWidenedByEightOnARoundedDarkLabel)
{
    const ZRFormatTextAttachment badge(QStringLiteral("MP4"));
    const QSizeF size = badge.attachmentCell().cellSize();
    const QFontMetricsF metrics(ZRFormatTextAttachmentCell::badgeFont());
    EXPECT_DOUBLE_EQ(size.width(), metrics.horizontalAdvance(QStringLiteral("MP4")) + 8);
    EXPECT_DOUBLE_EQ(size.height(), metrics.height());

    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        badge.attachmentCell().draw(painter, QRectF(QPointF(4, 4), size));
    }
    // The frame starts at y 4 and the label at 4 + 3 = 7, so the pixel at y 5 stays transparent.
    // The next check reads halfway down the label, near its left edge, where the background shows
    // rather than the text.
    EXPECT_EQ(image.pixelColor(6, 5).alpha(), 0) << "drawn 3 points lower than its frame";
    EXPECT_EQ(image.pixelColor(6, 4 + 3 + int(size.height()) / 2).rgb(), QColor(Qt::darkGray).rgb());
}

TEST(RowRichMenuAction, KeepsTheBadgesAndReadsAsPlainText)
{
    const QList<ZRRichMenuAction::TitlePart> parts { { "1080p ", false }, { "MP4", true }, { " 60 fps", false } };
    ZRRichMenuAction action(parts);
    EXPECT_EQ(action.titleParts(), parts);
    // Badge parts are put in brackets and the others are joined unchanged, so the spaces around
    // "MP4" come from its neighbours.
    EXPECT_EQ(action.text(), QStringLiteral("1080p [MP4] 60 fps"));
}
