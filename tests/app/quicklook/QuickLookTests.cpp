/*
 * Tests the quick-look window: its size, stepping through the download queue, the fading title
 * bar, and closing and reopening. Downloaders with a chosen title and quality size stand in for
 * real videos, and open() sends them through the shared controller as the window's content. That
 * controller and the download queue are shared by the process, so TearDown closes the window, lets
 * deferred deletions run and then empties the queue, in that order. The size rule is a static
 * function and is tested without a window.
 */
#include "main_window/HubTestsSupport.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ui/quicklook/ZRQuickLookWindowController.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The address points to the local machine, so no test depends on an outside network. The title
// serves as the file name too, and the size may be zero to mean unknown.
class SizedDownloader : public HubTestDownloader {
public:
    SizedDownloader(const QString& title, int width, int height)
        : HubTestDownloader(title)
    {
        ZRVideoQuality quality;
        quality.url = QUrl(QStringLiteral("http://127.0.0.1:9/%1.mp4").arg(title));
        quality.width = width;
        quality.height = height;
        setSelectedQuality(quality);
    }
};

class QuickLook : public ::testing::Test {
protected:
    void TearDown() override
    {
        // _shared() gives null when no window is open, as after a test that closed its own, so
        // there may be nothing to close.
        if (ZRQuickLookWindowController* open = ZRQuickLookWindowController::_shared())
            open->window()->close();
        // Deferred deletions normally wait for an event loop, and none runs between tests. They
        // are carried out here so that nothing of this window reaches the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZRDownloadsController::shared().removeDownloaders(ZRDownloadsController::shared().downloaders());
    }
    static ZRQuickLookWindowController& open(ZRDownloader* downloader)
    {
        ZRQuickLookWindowController& quickLook = ZRQuickLookWindowController::shared();
        // The downloader has to be set before _reloadMedia, which works on the one that is
        // current. The window is shown last, when title and size already fit it.
        quickLook.downloader = downloader;
        quickLook._reloadMedia();
        quickLook.showWindow();
        return quickLook;
    }
};
} // namespace

TEST(QuickLookSize, HalvesWideQualitiesAndKeepsTheSizeWhenOneSideIsUnknown)
{
    // The width alone decides: 2048 is kept even with a height of 4000, while 2049 is halved on
    // both sides. Integer division drops the remainder, so 2049 x 1000 becomes 1024 x 500. A zero
    // on either side gives no size at all.
    const struct {
        int width, height;
        std::optional<QSize> expected;
    } cases[] = {
        { 3840, 2160, QSize(1920, 1080) },
        { 2048, 4000, QSize(2048, 4000) },
        { 2049, 1000, QSize(1024, 500) },
        { 1280, 720, QSize(1280, 720) },
        { 0, 720, std::nullopt },
        { 1280, 0, std::nullopt },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(ZRQuickLookWindowController::contentSize(testCase.width, testCase.height), testCase.expected)
            << testCase.width << "x" << testCase.height;
}

TEST_F(QuickLook, StepsThroughTheQueueAndShakesAtItsEnds)
{
    auto* first = new SizedDownloader(QStringLiteral("first"), 640, 360);
    // Without a size contentSize has nothing to offer, so stepping to this download must leave the
    // window as large as it was.
    auto* second = new SizedDownloader(QStringLiteral("second"), 0, 0);
    ZRDownloadsController::shared().addDownloaders({ first, second });
    ZRQuickLookWindowController& quickLook = open(first);
    QSignalSpy shook(&quickLook, &ZRQuickLookWindowController::shook);
    EXPECT_EQ(quickLook.titleLabel()->text(), QStringLiteral("first"));

    // There is nothing before the first download, so the window shakes and stays on it. The button
    // passed in is the one the signal carries, as the check at the other end of the queue shows.
    quickLook.previous(quickLook.previousButton());
    EXPECT_EQ(shook.size(), 1);
    EXPECT_EQ(quickLook.downloader, first);

    const QSize before = quickLook.window()->size();
    quickLook.nextButton()->click();
    EXPECT_EQ(quickLook.downloader, second);
    EXPECT_EQ(quickLook.titleLabel()->text(), QStringLiteral("second"));
    EXPECT_EQ(quickLook.window()->size(), before) << "a quality without size keeps the window's";
    quickLook.next(quickLook.nextButton());
    EXPECT_EQ(shook.size(), 2);
    EXPECT_EQ(shook.last().first().value<QWidget*>(), quickLook.nextButton());

    // The window still shows the removed download, which now has no place in the queue to step
    // from. Both directions must do nothing, so the count of shakes stays at two.
    ZRDownloadsController::shared().removeDownloaders({ second });
    quickLook.previous(quickLook.previousButton());
    quickLook.next(quickLook.nextButton());
    EXPECT_EQ(shook.size(), 2) << "a download no longer queued steps nowhere";
}

TEST_F(QuickLook, TheTitleBarFadesAfterOpeningAndComesBackWhileTheMouseMoves)
{
    // This downloader is never queued; the window can show one that isn't.
    SizedDownloader downloader(QStringLiteral("clip"), 640, 360);
    ZRQuickLookWindowController& quickLook = open(&downloader);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickLook.window()));
    EXPECT_TRUE(quickLook.titleBar()->isVisible());
    EXPECT_TRUE(quickLook.titleBarTimer()->isActive());
    EXPECT_EQ(quickLook.titleBarTimer()->interval(), ZRQuickLookWindowController::titleBarHideDelay);

    // The bar has to be gone within 5000 ms, so titleBarHideDelay and the fade together must stay
    // below that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quickLook.titleBar()->isHidden(); }, 5000));

    // The event is sent straight to the window, so the real pointer plays no part, and it has been
    // handled when sendEvent returns. The bar is back at once, and the timer now runs with the
    // re-hide delay instead of the opening one.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 80), QPointF(50, 80), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(quickLook.window(), &move);
    EXPECT_FALSE(quickLook.titleBar()->isHidden());
    EXPECT_EQ(quickLook.titleBarTimer()->interval(), ZRQuickLookWindowController::titleBarRehideDelay);
    EXPECT_TRUE(quickLook.titleBarTimer()->isActive());
}

TEST_F(QuickLook, ClosingReleasesThePlayerAndTheNextOpeningMakesAFreshWindow)
{
    SizedDownloader downloader(QStringLiteral("clip"), 3840, 2160);
    ZRQuickLookWindowController& quickLook = open(&downloader);
    // A width of 3840 is above the limit, so the window opens at half size.
    EXPECT_EQ(quickLook.window()->size(), QSize(1920, 1080));
    quickLook.window()->close();
    // The shared pointer is cleared during the close itself, before deferred deletions run.
    // quickLook is not used from here on.
    EXPECT_EQ(ZRQuickLookWindowController::_shared(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    SizedDownloader other(QStringLiteral("other"), 800, 450);
    ZRQuickLookWindowController& again = open(&other);
    EXPECT_EQ(again.downloader, &other);
    // 800 is below the limit and is kept. The new size and title show that nothing of the first
    // window carried over.
    EXPECT_EQ(again.window()->size(), QSize(800, 450));
    EXPECT_EQ(again.titleLabel()->text(), QStringLiteral("other"));
}

TEST_F(QuickLook, RendersItsWindowToAPicture)
{
    SizedDownloader downloader(QStringLiteral("Evening news in Café Paris"), 800, 450);
    ZRQuickLookWindowController& quickLook = open(&downloader);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickLook.window()));
    // Whatever the player makes of an address that answers nothing, it has said so by now.
    (void)QTest::qWaitFor([&] { return !quickLook.errorText().isEmpty(); }, 3000);
    // The wait above may run out without failing the test, so the picture is taken with or without
    // an error text. This short one lets the last repaint finish first.
    QTest::qWait(100);
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(quickLook.window()->grab().save(folder + QStringLiteral("/quick-look-window.png"), "PNG"));
}
