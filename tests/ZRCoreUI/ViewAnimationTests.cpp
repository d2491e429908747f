/*
 * Drives fades, text changes, pulsing and wobbling on one label and checks both the state right
 * after each call and the state once the animation ends. The fixture shows a small window holding
 * the label, and each test fetches the label's animation object through the same accessor.
 * Completion callbacks and polling carry the tests past the asynchronous part. A finished effect
 * must leave no graphics effect on the label.
 */
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class ViewAnimation : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        window.show();
    }
    QWidget window;
    // The window owns the label and deletes it. It is declared first, so it exists by the time the
    // label needs its parent.
    QLabel* label = new QLabel(QStringLiteral("3 downloads"), &window);
};
} // namespace

TEST_F(ViewAnimation, FadesAHiddenViewInAndAShownOneOut)
{
    label->hide();
    int completions = 0;
    ZRViewAnimation::of(label)->showWithFadeIn([&] { ++completions; }, 40);
    EXPECT_TRUE(label->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }));
    EXPECT_EQ(label->graphicsEffect(), nullptr);

    ZRViewAnimation::of(label)->hideWithFadeOut([&] { ++completions; }, 40);
    // Hiding waits for the end of the fade, so the label still counts as visible just after the
    // call.
    EXPECT_TRUE(label->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 2; }));
    EXPECT_TRUE(label->isHidden());
    // Asking twice for the same view must give one object, which is what lets a later call find a
    // running fade.
    EXPECT_EQ(ZRViewAnimation::of(label), ZRViewAnimation::of(label));
}

TEST_F(ViewAnimation, ANewFadeTakesOverFromARunningOne)
{
    bool hidden = false;
    ZRViewAnimation::of(label)->hideWithFadeOut([&] { hidden = true; }, 200);
    ZRViewAnimation::of(label)->showWithFadeIn({}, 40);
    // Longer than the replaced 200 ms fade, so its callback would have run by now had it not been
    // dropped.
    QTest::qWait(300);
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(label->isVisible());
}

TEST_F(ViewAnimation, ChangesTextThroughAFade)
{
    ZRViewAnimation::of(label)->setText(QStringLiteral("4 downloads"), 40);
    // The old text stays until the fade is under way; a duration of 0 further down changes it
    // within the call.
    EXPECT_EQ(label->text(), QStringLiteral("3 downloads"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == QStringLiteral("4 downloads") && !label->graphicsEffect(); }));

    ZRViewAnimation::of(label)->setText(QStringLiteral("now"), 0);
    EXPECT_EQ(label->text(), QStringLiteral("now"));
}

TEST_F(ViewAnimation, PulsesUntilStoppedAndWobblesBackToItsPlace)
{
    ZRViewAnimation* animation = ZRViewAnimation::of(label);
    animation->startPulsing();
    QTest::qWait(200);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    // Stops here if no opacity effect is set, because the next line dereferences it.
    ASSERT_NE(effect, nullptr);
    EXPECT_LT(effect->opacity(), 1.0);
    animation->stopPulsing();
    EXPECT_FALSE(animation->isPulsing());
    EXPECT_EQ(label->graphicsEffect(), nullptr);

    label->move(30, 20);
    animation->wobble();
    // Polled rather than sampled once: the wobble passes its resting place on the way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->pos() != QPoint(30, 20); }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->pos() == QPoint(30, 20); }));
}
