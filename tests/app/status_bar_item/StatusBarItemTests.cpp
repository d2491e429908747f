/*
 * Checks the tray item from the values it derives from a progress, through the pictures it draws,
 * to the life of its icon and popover. Most tests use an ItemRig, which joins an item to its own
 * queue and lets the test decide whether there is a tray. Changing the menu bar preference does
 * nothing visible until updateVisibility is called, which creates or removes the icon and connects
 * the view to the hub or cuts it off. The test of the delegate works on the shared item and engine
 * instead, so it empties the engine before and after.
 */
#include "ScriptedAlertPresenter.h"
#include "app/DelegateTestDoubles.h"
#include "table_view/RowTestSupport.h"

#include "ZRAppDelegate.h"

#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLog.h"
#include "ui/main_window/ZRTrovikDockProgress.h"
#include "ui/status_bar_item/ZRStatusBarItem.h"
#include "ui/status_bar_item/ZRStatusBarItemPopover.h"
#include "ui/status_bar_item/ZRStatusBarItemView.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace {
using Status = ZRStatusBarItemView::Status;

// Counts exact pixel values including alpha, so a transparent background and each blended edge
// shade count as colours of their own.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Accepts only fully opaque pixels. QColor::rgb() leaves the alpha out, so it is compared
// separately; without that, a faint edge pixel of the same colour would pass.
bool hasPixelOf(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb() && image.pixelColor(x, y).alpha() == 255)
                return true;
    return false;
}

// The item over a queue of its own, on a desktop with or without a tray.
struct ItemRig {
    // The lambda reads hasTray through the rig at each call instead of copying the argument. The
    // item gets references into the rig's own members, so a rig has to stay where it was built.
    explicit ItemRig(bool tray = true)
        : item(queue.hub, queue.controller, [this] { return hasTray; })
        , hasTray(tray)
    {
        // Turns the wish for an icon on, but shows nothing: a test calls updateVisibility itself
        // when it wants one.
        ZRApplicationPreferences::showTrovikInMenuBar.set(true);
    }

    // Stays ahead of the item, which is built from its hub and controller and must be destroyed
    // before them.
    RowTestQueue queue;
    ZRStatusBarItem item;
    bool hasTray;
};
} // namespace

TEST(StatusBarItem, StatusFollowsTheOverallProgress)
{
    // A percentage beside the glyph makes the item 30 wider than it is at rest.
    const qreal wide = ZRStatusBarItemView::defaultWidth + 30;
    // Only values strictly between 0 and 1 count as active. Anything outside is brought to the
    // nearer end, so 1.2 is stored as 1 and -0.1 as 0, and not-a-number becomes 0. The text is cut
    // to whole percents: 0.999 gives 99.9 and reads 99%.
    const struct {
        double progress;
        double stored;
        std::optional<QString> text;
        bool active;
        qreal length;
    } cases[] = {
        { 0.5, 0.5, QStringLiteral("50%"), true, wide },
        // Truncated, never rounded up to a finished look.
        { 0.999, 0.999, QStringLiteral("99%"), true, wide },
        { 0.001, 0.001, QStringLiteral("0%"), true, wide },
        { 1.0, 1.0, std::nullopt, false, ZRStatusBarItemView::defaultWidth },
        { 0.0, 0.0, std::nullopt, false, ZRStatusBarItemView::defaultWidth },
        { 1.2, 1.0, std::nullopt, false, ZRStatusBarItemView::defaultWidth },
        { -0.1, 0.0, std::nullopt, false, ZRStatusBarItemView::defaultWidth },
        { std::nan(""), 0.0, std::nullopt, false, ZRStatusBarItemView::defaultWidth },
    };
    for (const auto& c : cases) {
        const Status status = Status::of(c.progress);
        EXPECT_DOUBLE_EQ(status.progress, c.stored) << c.progress;
        // An absent text is not the same as "0%": 0.001 is active and shows 0%, while 0 shows
        // nothing.
        EXPECT_EQ(status.text, c.text) << c.progress;
        EXPECT_EQ(status.isActive, c.active) << c.progress;
        EXPECT_EQ(status.length, c.length) << c.progress;
    }
}

TEST(StatusBarItem, ThePictureShowsTheGlyphInTheTextColourAndTheProgressInTheActiveColour)
{
    ItemRig rig;
    // The view can draw without a tray icon, so this test never calls updateVisibility.
    ZRStatusBarItemView& view = rig.item.itemView();
    const QImage idle = view.image(32, Qt::black);
    EXPECT_TRUE(hasPixelOf(idle, Qt::black));
    // The idle picture must be free of the active colour, or the check on the running picture
    // below would prove nothing.
    EXPECT_FALSE(hasPixelOf(idle, ZRStatusBarItemView::activeColor()));

    view.setProgress(0.5);
    const QImage running = view.image(32, Qt::black);
    EXPECT_TRUE(hasPixelOf(running, ZRStatusBarItemView::activeColor()));
    EXPECT_FALSE(hasPixelOf(running, Qt::black)) << "while downloads run the whole picture takes the active colour";
    // The percentage is drawn: two values differ in the picture.
    view.setProgress(0.75);
    EXPECT_NE(view.image(32, Qt::black), running);

    view.setProgress(1);
    // A finished queue has to look exactly like an idle one, pixel for pixel, with no full bar
    // left behind.
    EXPECT_EQ(view.image(32, Qt::black), idle);
    EXPECT_EQ(view.toolTip(), QStringLiteral("Trovik"));
    view.setProgress(0.42);
    EXPECT_EQ(view.toolTip(), QStringLiteral("Trovik – 42%"));
}

// Writes the item's states on a dark and a light panel to test-output/tray-icons.png for a look.
TEST(StatusBarItem, TrayStatesReadOnDarkAndLightPanels)
{
    ItemRig rig;
    ZRStatusBarItemView& view = rig.item.itemView();
    const QList<double> progresses { 0, 0.3, 0.75, 0.999 };
    const QList<QColor> panels { QColor(30, 30, 32), QColor(236, 236, 236) };
    const QList<int> sizes { 22, 32, 48 };
    const int cell = 56;
    // Four progresses at three sizes make 12 columns, so the sheet is 12 * 56 = 672 wide and 2 *
    // 56 = 112 high. The loops fill every cell, which matters because the new image starts with
    // undefined pixels.
    QImage sheet(cell * int(progresses.size() * sizes.size()), cell * 2, QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (qsizetype row = 0; row < panels.size(); ++row) {
        const QColor panel = panels[row];
        // The dark panel has a lightness of about 0.12 and gets white text; the light one, at
        // about 0.93, gets black.
        const QColor text = panel.lightnessF() > 0.5 ? Qt::black : Qt::white;
        for (qsizetype column = 0; column < progresses.size(); ++column) {
            view.setProgress(progresses[column]);
            for (qsizetype s = 0; s < sizes.size(); ++s) {
                // Sizes vary fastest: progress 0.75 (column 2) at size 32 (s = 1) lands in cell 2
                // * 3 + 1 = 7, at x = 392.
                const QRect box(int(column * sizes.size() + s) * cell, int(row) * cell, cell, cell);
                painter.fillRect(box, panel);
                const QImage icon = view.image(sizes[s], text);
                painter.drawImage(box.center() - QPoint(sizes[s] / 2, sizes[s] / 2), icon);
                // The transparent ground and the plain glyph colour make two, so more than two
                // asks for further shades as well.
                EXPECT_GT(distinctColours(icon), 2) << "the glyph stands out from its panel";
            }
        }
    }
    // The painter has to let go of the sheet before the sheet is saved.
    painter.end();
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/tray-icons.png"), "PNG"));
}

TEST(StatusBarItem, TheSettingCreatesAFreshTrayIconOrRemovesIt)
{
    ItemRig rig;
    rig.item.updateVisibility();
    // A QPointer turns null when its object is deleted, which is how the test below can tell that
    // the first icon is really gone and not just replaced.
    const QPointer<QSystemTrayIcon> first = rig.item.statusBarItem();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rig.item.itemView().statusItem(), first);

    // Asked again while on: a new icon that shows the same view.
    rig.item.updateVisibility();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(rig.item.statusBarItem(), nullptr);
    EXPECT_EQ(rig.item.itemView().statusItem(), rig.item.statusBarItem());

    // The preference alone leaves the icon in place; the following call acts on it.
    ZRApplicationPreferences::showTrovikInMenuBar.set(false);
    rig.item.updateVisibility();
    EXPECT_EQ(rig.item.statusBarItem(), nullptr);
    // The view must drop its pointer together with the icon, or it would refer to a deleted
    // object.
    EXPECT_EQ(rig.item.itemView().statusItem(), nullptr);
}

TEST(StatusBarItem, WithoutATraySaysSoOnceAndShowsNothing)
{
    ItemRig rig(false);
    // Begins after the rig is built, so only the lines of the two calls below are counted.
    ZRLogCapture log;
    rig.item.updateVisibility();
    rig.item.updateVisibility();
    EXPECT_EQ(rig.item.statusBarItem(), nullptr);
    // The preference is on in the rig, so the missing tray alone decides this.
    EXPECT_FALSE(rig.item.canBeShown());
    EXPECT_EQ(log.lines().filter(QStringLiteral("shows no tray")).size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("StatusNotifierWatcher")));
}

// The view hears the hub only while a tray icon shows it.
TEST(StatusBarItem, ObservesTheHubOnlyWhileShown)
{
    ItemRig rig;
    ZRStatusBarItemView& view = rig.item.itemView();
    RowTestDownloader* downloader = rig.queue.add();
    // With a single downloader in the queue, the overall progress equals its own, which keeps the
    // expected values simple.
    downloader->start();
    downloader->report(0.25, "");
    EXPECT_EQ(view.progress(), 0) << "not shown: nothing heard";

    rig.item.updateVisibility();
    // The 0.25 was reported before the icon existed, so the view has to fetch the current value on
    // being shown and not wait for the next report.
    EXPECT_DOUBLE_EQ(view.progress(), 0.25) << "the current value arrives at once";
    downloader->report(0.5, "");
    EXPECT_DOUBLE_EQ(view.progress(), 0.5);
    rig.queue.hub.downloadsControllerWillStartProcessingLinks(&rig.queue.controller);
    EXPECT_TRUE(view.isPulsing());
    rig.queue.hub.downloadsControllerDidEndProcessingLinks(&rig.queue.controller, {});
    EXPECT_FALSE(view.isPulsing());

    ZRApplicationPreferences::showTrovikInMenuBar.set(false);
    rig.item.updateVisibility();
    downloader->report(0.75, "");
    rig.queue.hub.downloadsControllerWillStartProcessingLinks(&rig.queue.controller);
    // The last value heard stays; hiding neither resets it to 0 nor lets the later 0.75 through.
    EXPECT_DOUBLE_EQ(view.progress(), 0.5);
    EXPECT_FALSE(view.isPulsing());
}

TEST(StatusBarItem, AClickTogglesThePopoverAtTheIcon)
{
    ItemRig rig;
    rig.item.updateVisibility();
    EXPECT_FALSE(rig.item.isPopoverShown());
    // Calls the toggle directly, as a tray icon cannot be clicked from a test in a portable way.
    rig.item.togglePopover();
    EXPECT_TRUE(rig.item.isPopoverShown());
    rig.item.togglePopover();
    EXPECT_FALSE(rig.item.isPopoverShown());

    // Hiding the item's popover from outside, as the application going to the background does.
    rig.item.togglePopover();
    // Closes the popover without going through the toggle.
    rig.item.hide();
    EXPECT_FALSE(rig.item.isPopoverShown());
}

// The click on the tray icon takes the focus from the popover before it toggles: the popover
// closes on losing the focus, and the click's own toggle must not open it again. Escape closes
// it as the user's choice, so the next click opens it.
TEST(StatusBarItem, TheClickThatClosedThePopoverDoesNotReopenIt)
{
    ItemRig rig;
    rig.item.updateVisibility();
    ZRStatusBarItemPopover& popover = rig.item.itemView().popover();
    rig.item.togglePopover();
    // The popover must really hold the focus first, otherwise the panel below takes nothing from
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popover));
    // Plays the desktop panel that receives the focus when its tray icon is clicked.
    QWidget panel;
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.item.isPopoverShown(); }, 5000));
    // This is the click's own toggle, arriving just after the focus loss has closed the popover;
    // it has to be swallowed.
    rig.item.togglePopover();
    EXPECT_FALSE(rig.item.isPopoverShown());

    QTest::qWait(400); // well past the moment after closing
    rig.item.togglePopover();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popover));
    QWidget* focused = QApplication::focusWidget();
    // Keys normally go to the focused widget, but that may be null or belong to another window, in
    // which case the popover gets the key itself.
    QTest::keyClick(focused && popover.isAncestorOf(focused) ? focused : &popover, Qt::Key_Escape);
    EXPECT_FALSE(rig.item.isPopoverShown());
    // Comes at once, without the wait used above: closing with Escape must not hold back the next
    // click.
    rig.item.togglePopover();
    EXPECT_TRUE(rig.item.isPopoverShown());
    popover.close();
}

TEST(StatusBarItem, WithoutATrayIconThePopoverTriesOnceMoreThenGivesUp)
{
    ItemRig rig(false);
    rig.item.updateVisibility();
    // Created after updateVisibility, so the message about the missing tray stays out of the
    // capture.
    ZRLogCapture log;
    rig.item.togglePopover();
    EXPECT_FALSE(rig.item.isPopoverShown());
    // The toggle does not fail at once but tries again after retryShowMilliseconds; three times
    // that span leaves room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("Attempting to show popover when there's no window.")); },
        ZRStatusBarItemView::retryShowMilliseconds * 3));
    EXPECT_FALSE(rig.item.isPopoverShown());
}

// A tray icon that turns up within the second still gets its popover.
TEST(StatusBarItem, ATrayIconArrivingWithinTheSecondShowsThePopover)
{
    ItemRig rig;
    // Toggled before there is an icon, which leaves the request waiting for its second try.
    rig.item.togglePopover();
    rig.item.updateVisibility();
    // The arriving icon does not open the popover by itself; the pending second try does.
    EXPECT_FALSE(rig.item.isPopoverShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.item.isPopoverShown(); }, ZRStatusBarItemView::retryShowMilliseconds * 3));
}

// At launch the delegate installs the item with its actions; the popover's Clear Finished
// Downloads removes exactly the downloads that ended without an error.
TEST(StatusBarItem, TheDelegatesClearFinishedRemovesOnlyDownloadsFinishedWithoutError)
{
    ScriptedAlertPresenter::install();
    // Otherwise the download meant to stay waiting could start as soon as it is added.
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    ZRAppDelegate delegate(SandboxMigration::Roots {});
    delegate.launch();
    ASSERT_TRUE(ZRMenuBarItemControl::isInstalled());
    ZRStatusBarItem& item = ZRStatusBarItem::shared();
    // The general control and the concrete item must be one object, so that callers of either
    // reach the same icon.
    ASSERT_EQ(&item, &ZRMenuBarItemControl::shared());

    ZRDownloadsController& engine = ZRDownloadsController::shared();
    // The engine is shared by the whole process and may still hold downloads of earlier tests.
    engine.removeDownloaders(engine.downloaders());
    // Returns the downloader after it has joined the engine, so that its state changes below
    // happen under the engine's eyes.
    const auto add = [&engine](const char* title) {
        auto* downloader = new RowTestDownloader(QUrl(QStringLiteral("https://www.example.com/") + QString::fromUtf8(title)));
        ZRDownloader::Metadata metadata;
        metadata.title = QString::fromUtf8(title);
        downloader->setMetadata(metadata);
        engine.addDownloaders({ downloader });
        return downloader;
    };
    add("waiting");
    add("running")->start();
    add("done")->end();
    // Ended as well, but with an error, and placed between two finished ones: the filter has to
    // step over it and keep the order of the rest.
    add("failed")->endWith(ZRError::ErrorType::NotFound);
    add("done too")->end();

    QMenu* menu = item.itemView().contentViewController().menu();
    const QList<QAction*> actions = menu->actions();
    const auto clear = std::find_if(actions.begin(), actions.end(),
        [](const QAction* action) { return action->text() == QStringLiteral("Clear Finished Downloads"); });
    // Guards the dereference below; a renamed menu item ends the test here.
    ASSERT_NE(clear, actions.end());
    (*clear)->trigger();
    QStringList left;
    for (const ZRDownloader* downloader : engine.downloaders())
        left.append(downloader->metadata().title.value_or(QString()));
    EXPECT_EQ(left, (QStringList { "waiting", "running", "failed" }));

    // Nothing finished: the action changes nothing and asks nothing.
    (*clear)->trigger();
    EXPECT_EQ(engine.downloaders().size(), 3);
    engine.removeDownloaders(engine.downloaders());
}

// The rule launch and the Appearance pane share: never both the taskbar and the tray icon hidden.
TEST(StatusBarItem, TheTrayIconComesBackWhenTheTaskbarIconWouldGoToo)
{
    // Takes the place of the shared control and counts update requests instead of showing an icon.
    RecordingMenuBarItem& recorder = RecordingMenuBarItem::install();
    // Only the first case, with both icons off, makes the rule act: it turns the tray setting on,
    // returns true and asks for one update. The other three leave everything as it is.
    const struct {
        bool taskbar;
        bool tray;
        bool changed;
    } cases[] = {
        { false, false, true },
        { false, true, false },
        { true, false, false },
        { true, true, false },
    };
    for (const auto& c : cases) {
        ZRApplicationPreferences::showIconInDockPreference.set(c.taskbar);
        ZRApplicationPreferences::showTrovikInMenuBar.set(c.tray);
        // The counter runs on through the cases, so each one compares against its own starting
        // value.
        const int updates = recorder.visibilityUpdates;
        EXPECT_EQ(ZRMenuBarItemControl::keepTaskbarOrTrayIconShown(), c.changed) << c.taskbar << c.tray;
        EXPECT_EQ(ZRApplicationPreferences::showTrovikInMenuBar.get(), c.tray || c.changed) << c.taskbar << c.tray;
        EXPECT_EQ(recorder.visibilityUpdates - updates, c.changed ? 1 : 0) << c.taskbar << c.tray;
        if (c.changed)
            EXPECT_TRUE(recorder.menuBarKeyAtUpdate) << "the icon is shown with the setting already on";
    }
    ZRApplicationPreferences::showIconInDockPreference.set(true);
    // Takes the recorder out again, so that later tests do not reach it as the shared control.
    ZRMenuBarItemControl::setShared(nullptr);
}

// The Appearance pane sets the flag and asks the shown icon to draw itself again.
TEST(StatusBarItem, TheShownIconTakesTheFlagWhenAskedToRedraw)
{
    ItemRig rig;
    // The dock progress is shared by the process, so the flag is set to a known value first and
    // cleared again at the end.
    ZRTrovikDockProgress& dock = ZRTrovikDockProgress::trovikDockIconProgress();
    dock.showFlag = false;
    rig.item.updateVisibility();
    ASSERT_NE(rig.item.statusBarItem(), nullptr);
    // A copy of the pixels as they are now, to compare with after the flag changes.
    const QImage plain = rig.item.statusBarItem()->icon().pixmap(32).toImage();
    dock.showFlag = true;
    EXPECT_EQ(rig.item.statusBarItem()->icon().pixmap(32).toImage(), plain) << "drawn only when asked";
    rig.item.setNeedsDisplay();
    EXPECT_NE(rig.item.statusBarItem()->icon().pixmap(32).toImage(), plain);
    dock.showFlag = false;
}
