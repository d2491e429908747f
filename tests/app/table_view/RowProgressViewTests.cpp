/*
 * Tests the row's progress bar and the glass panel around it. A ShownBar puts the bar in a shown
 * window, since a bar without one takes new values at once; the tests then drive the fill tick by
 * tick with _animateFill(), or let its timer run. The look comes from an environment variable, so
 * an OlderLook object has to exist before the bar is created. In the newer look the end states
 * tint the glass, in the older look the bar draws them itself.
 */
#include "ui/main_window/table_view/ZRDownloadProgressView.h"
#include "ui/main_window/table_view/ZRGlassEffectView.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {
// A bar inside a glass panel inside a shown window, as the row places it.
struct ShownBar {
    // The window is shown last, so the bar is already in place when it appears, and setProgress()
    // can then animate.
    ShownBar()
    {
        window.resize(220, 40);
        auto* layout = new QVBoxLayout(&window);
        glass = new ZRGlassEffectView;
        bar = new ZRDownloadProgressView;
        glass->setContentView(bar);
        layout->addWidget(glass);
        window.show();
    }
    QWidget window;
    ZRGlassEffectView* glass = nullptr;
    ZRDownloadProgressView* bar = nullptr;
};

// Calls the tick directly. The event loop does not turn in here, so the timer adds no ticks of its
// own and the count is exact.
void runTicks(ZRDownloadProgressView& bar, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        bar._animateFill();
}

// Brings the drawn value to `value` without an animation left running.
void settle(ZRDownloadProgressView& bar, double value)
{
    // A jump leaves nothing animating and the loop is skipped; a fill is ticked to its end without
    // waiting for the timer.
    bar.setProgress(value);
    while (bar.isAnimating())
        bar._animateFill();
}

QColor pixel(ZRDownloadProgressView& bar, int x)
{
    const QImage image = bar.grab().toImage();
    return image.pixelColor(x, image.height() / 2);
}

// Selects the older look for its lifetime. The destructor also runs when an ASSERT leaves the
// test, so later tests are not affected. It removes the variable and does not restore an earlier
// value.
class OlderLook {
public:
    OlderLook() { qputenv("TROVIK_SYSTEM_VERSION", "14.0"); }
    ~OlderLook() { qunsetenv("TROVIK_SYSTEM_VERSION"); }
};
} // namespace

TEST(RowProgressView, JumpsOrAnimatesByValueAndDistance)
{
    struct Case {
        const char* name;
        double from;
        double to;
        bool animates;
        double step;
    };
    // A move forward by more than 0.2 steps by 0.02, a shorter one by 0.002. From 0 to 0.5 is
    // fast; 0.3 to 0.5 is exactly 0.2 and so still slow. The step of a case that jumps is not
    // checked.
    const QList<Case> cases {
        { "tiny value jumps", 0, 0.004, false, 0.002 },
        { "backwards jumps", 0.6, 0.3, false, 0.002 },
        { "large forward move animates fast", 0, 0.5, true, 0.02 },
        { "small forward move animates slowly", 0, 0.15, true, 0.002 },
        { "exactly 0.2 ahead is still small", 0.3, 0.5, true, 0.002 },
        { "from the unknown-total value the fill starts at 0", -32893893.0, 0.5, true, 0.02 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBar shown;
        settle(*shown.bar, c.from);
        shown.bar->setProgress(c.to);
        EXPECT_EQ(shown.bar->isAnimating(), c.animates);
        EXPECT_DOUBLE_EQ(shown.bar->progressValue(), c.to);
        // No tick has run yet, so an animated bar still shows its start, with the negative
        // unknown-total value raised to 0, while a jump is already at the target.
        EXPECT_DOUBLE_EQ(shown.bar->animatedProgress(), c.animates ? std::max(c.from, 0.0) : c.to);
        if (c.animates) {
            EXPECT_NEAR(shown.bar->animationStep(), c.step, 1e-12);
        }
    }
}

TEST(RowProgressView, ABarOutsideAShownWindowTakesAnyValueAtOnce)
{
    ZRDownloadProgressView bar;
    bar.setProgress(0.8);
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_DOUBLE_EQ(bar.animatedProgress(), 0.8);
}

TEST(RowProgressView, AFullFillTakesFiftyTicksThenStops)
{
    ShownBar shown;
    shown.bar->setProgress(1.0);
    // A full fill needs 1.0 / 0.02 = 50 ticks; after 49 the bar is at 0.98.
    runTicks(*shown.bar, 49);
    EXPECT_NEAR(shown.bar->animatedProgress(), 0.98, 1e-9);
    EXPECT_TRUE(shown.bar->isAnimating());
    runTicks(*shown.bar, 1);
    EXPECT_DOUBLE_EQ(shown.bar->animatedProgress(), 1.0);
    EXPECT_FALSE(shown.bar->isAnimating());
}

TEST(RowProgressView, ANewValueDuringAFillKeepsOneAnimationAndAdjustsTheStep)
{
    ShownBar shown;
    shown.bar->setProgress(0.5);
    runTicks(*shown.bar, 20);   // at 0.4
    // 0.15 is left from 0.4 to 0.55, which is a small move: the step falls to 0.002 and 0.15 /
    // 0.002 = 75 ticks remain.
    shown.bar->setProgress(0.55);
    EXPECT_TRUE(shown.bar->isAnimating());
    EXPECT_NEAR(shown.bar->animationStep(), 0.002, 1e-12);
    EXPECT_EQ(shown.bar->findChildren<QTimer*>().size(), 1);
    runTicks(*shown.bar, 75);
    EXPECT_DOUBLE_EQ(shown.bar->animatedProgress(), 0.55);
    EXPECT_FALSE(shown.bar->isAnimating());
}

namespace {
// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Lets the event go on to the widget, which still has to paint.
        return false;
    }
};
} // namespace

TEST(RowProgressView, RepaintsOnlyWhenTheBarMovesByAPixel)
{
    ShownBar shown;
    settle(*shown.bar, 0.3);
    // Clears paints that are still pending from the setup, so that they are not counted.
    QCoreApplication::processEvents();
    PaintCounter counter(shown.bar);

    // A value that moves the bar by less than a pixel draws nothing.
    shown.bar->setProgress(0.3 + 0.2 / shown.bar->width());
    settle(*shown.bar, shown.bar->progressValue());
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    // A slow fill of a tenth of the bar ticks far more often than it moves a pixel.
    const int pixels = qRound(0.1 * shown.bar->width());
    // A move of 0.1 at 0.002 a tick takes about 50 ticks, while a tenth of a 220-wide window is 22
    // pixels.
    shown.bar->setProgress(0.4);
    int ticks = 0;
    while (shown.bar->isAnimating()) {
        shown.bar->_animateFill();
        // Delivers the paint after each tick; without it Qt would merge the update requests into
        // one paint and the upper limit would prove nothing.
        QCoreApplication::processEvents();
        ++ticks;
    }
    EXPECT_GT(ticks, pixels);
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, pixels + 2);
}

TEST(RowProgressView, TheFillTimerRunsByItself)
{
    ShownBar shown;
    shown.bar->setProgress(0.3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.bar->isAnimating(); }, 3000));
    EXPECT_DOUBLE_EQ(shown.bar->animatedProgress(), 0.3);
}

TEST(RowProgressView, NewerLookTintsTheGlassInsteadOfDrawing)
{
    struct Case {
        const char* name;
        bool error;
        bool cancelled;
        double value;
        std::optional<QColor> tint;
    };
    auto at30 = [](QColor color) { color.setAlphaF(0.3f); return color; };
    // The first three share the value 1.0, so they show the order of precedence: cancelled before
    // error, error before done.
    const QList<Case> cases {
        { "error and cancelled: amber", true, true, 1.0, at30(ZRDownloadProgressView::cancelledColor()) },
        { "error: red", true, false, 1.0, at30(ZRDownloadProgressView::errorColor()) },
        { "done: green", false, false, 1.0, at30(ZRDownloadProgressView::doneColor()) },
        { "running: no tint", false, false, 0.4, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBar shown;
        shown.bar->isDisplayingErrorState = c.error;
        shown.bar->isDisplayingCancelledState = c.cancelled;
        settle(*shown.bar, c.value);
        EXPECT_EQ(shown.glass->tintColor(), c.tint);
        EXPECT_EQ(shown.bar->doesNotDraw(), c.tint.has_value());
    }
}

TEST(RowProgressView, LeavingTheFinishedStateRemovesTheTintAndDrawsAgain)
{
    ShownBar shown;
    settle(*shown.bar, 1.0);
    ASSERT_TRUE(shown.glass->tintColor().has_value());
    // A backwards move jumps, so no ticks are needed before the checks.
    shown.bar->setProgress(0.2);
    EXPECT_FALSE(shown.glass->tintColor().has_value());
    EXPECT_FALSE(shown.bar->doesNotDraw());
}

TEST(RowProgressView, OlderLookDrawsTheBarInTheColourOfItsState)
{
    OlderLook older;
    struct Case {
        const char* name;
        bool error;
        bool cancelled;
        double value;
        QColor color;
    };
    const QList<Case> cases {
        { "error and cancelled", true, true, 1.0, ZRDownloadProgressView::cancelledColor() },
        { "error", true, false, 1.0, ZRDownloadProgressView::errorColor() },
        { "done", false, false, 1.0, ZRDownloadProgressView::doneColor() },
        { "running", false, false, 0.5, ZRDownloadProgressView::progressColor() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBar shown;
        shown.bar->isDisplayingErrorState = c.error;
        shown.bar->isDisplayingCancelledState = c.cancelled;
        settle(*shown.bar, c.value);
        EXPECT_FALSE(shown.glass->tintColor().has_value());
        EXPECT_EQ(pixel(*shown.bar, 4).rgb(), c.color.rgb());
    }
}

TEST(RowProgressView, AnUnknownTotalDrawsTheMinimumBar)
{
    OlderLook older;
    ShownBar shown;
    shown.bar->setProgress(ZRDownloadProgressView::unknownTotalValue);
    // The bar covers x 4 but not x 12, so its least width ends between them.
    EXPECT_EQ(pixel(*shown.bar, 4).rgb(), ZRDownloadProgressView::progressColor().rgb());
    EXPECT_NE(pixel(*shown.bar, 12).rgb(), ZRDownloadProgressView::progressColor().rgb());
}

TEST(RowProgressView, StripesMoveWhileIndeterminateAndWrapAtTwoStripeWidths)
{
    struct Case {
        bool older;
        qreal lineWidth;
        int interval;
    };
    for (const Case& c : { Case { false, 24, 21 }, Case { true, 10, 50 } }) {
        SCOPED_TRACE(c.older ? "older look" : "newer look");
        // Created before the bar and destroyed after it, so the bar sees one look throughout.
        std::unique_ptr<OlderLook> look = c.older ? std::make_unique<OlderLook>() : nullptr;
        ShownBar shown;
        EXPECT_EQ(shown.bar->indeterminateLineWidth(), c.lineWidth);
        EXPECT_EQ(shown.bar->indeterminateInterval(), c.interval);
        shown.bar->setIndeterminate(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.bar->indeterminatePhase() > 0; }, 2000));
        shown.bar->setIndeterminate(false);
        const qreal stopped = shown.bar->indeterminatePhase();
        // Three intervals are enough for a timer left running to move the phase.
        QTest::qWait(3 * c.interval);
        EXPECT_EQ(shown.bar->indeterminatePhase(), stopped) << "switching off stops the stripes";

        ZRDownloadProgressView fresh;
        // A tick moves the stripes by 0.25: 2 * 24 / 0.25 = 192 ticks for the newer look, 2 * 10 /
        // 0.25 = 80 for the older. One tick earlier the phase is 47.75 or 19.75. Quarters are
        // exact in binary, so the sums do not drift.
        const int ticksToWrap = int(2 * c.lineWidth / 0.25);
        for (int i = 0; i < ticksToWrap - 1; ++i)
            fresh._animateIndeterminate();
        EXPECT_DOUBLE_EQ(fresh.indeterminatePhase(), 2 * c.lineWidth - 0.25);
        fresh._animateIndeterminate();
        EXPECT_DOUBLE_EQ(fresh.indeterminatePhase(), 0);
    }
}

// The panel is drawn once and kept; a new tint or size must still show on the next paint.
TEST(GlassEffectView, PictureFollowsTintAndSize)
{
    ZRGlassEffectView glass;
    glass.resize(120, 60);
    const auto centre = [&glass] {
        const QImage image = glass.grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    const QColor plain = centre();
    glass.setTintColor(QColor(255, 0, 0, 200));
    const QColor tinted = centre();
    EXPECT_GT(tinted.red() - tinted.green(), 100) << "tint not drawn";
    glass.setTintColor(std::nullopt);
    EXPECT_EQ(centre(), plain);

    glass.resize(240, 120);
    const QImage larger = glass.grab().toImage();
    // (180, 90) lies outside the old 120 by 60 panel and (60, 30) inside it, so a kept picture
    // would differ here. The alpha check rules out that both are simply blank.
    EXPECT_EQ(larger.pixelColor(180, 90), larger.pixelColor(60, 30)) << "the panel kept its old size";
    EXPECT_GT(larger.pixelColor(180, 90).alpha(), 0);
}
