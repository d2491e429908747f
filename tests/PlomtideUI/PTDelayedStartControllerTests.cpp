/*
 * Checks a controller that runs a start action at a given date and keeps its tasks by identifier.
 * schedule() takes the date directly, while scheduleDelayedStart() first asks for it in an alert
 * with a text field. A task ends by starting, by being cancelled or by being replaced, and the
 * last two run its cancel action instead of its start action. The tests count both kinds of call.
 * Dates only come due while events are processed, so the tests wait with QTest functions, not with
 * a plain sleep.
 */
#include "PlomtideUI/PTDelayedStartController.h"

#include "ScriptedAlertPresenter.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
// The callbacks hold this by reference, one object per task, so a call can be traced to the task
// it came from.
struct Counts {
    int starts = 0;
    int cancels = 0;
};

// The default leaves time to check that nothing has started yet, while keeping the wait short.
QDateTime soon(int ms = 80) { return QDateTime::currentDateTime().addMSecs(ms); }
} // namespace

TEST(PTDelayedStartController, StartsOnceAtTheDate)
{
    PTDelayedStartController controller;
    Counts counts;
    const auto task = controller.schedule(soon(), [&] { ++counts.starts; }, [&] { ++counts.cancels; },
        PTDelayedStartController::defaultTaskIdentifier);
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->identifier, PTDelayedStartController::defaultTaskIdentifier);
    // The start action must not run from within schedule().
    EXPECT_EQ(counts.starts, 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return counts.starts == 1; }, 5000));
    // qWaitFor() returns at the first start, so this extra time is what would reveal a second one.
    QTest::qWait(100);
    EXPECT_EQ(counts.starts, 1);
    EXPECT_EQ(counts.cancels, 0);
    EXPECT_FALSE(controller.scheduledTask(PTDelayedStartController::defaultTaskIdentifier).has_value());
}

TEST(PTDelayedStartController, ReschedulingReplacesTheEarlierTaskOfThatIdentifier)
{
    PTDelayedStartController controller;
    Counts first, second, other;
    // The first "a" is due after 60 ms, "b" after 150 ms and the new "a" after about 200 ms. The
    // replacement is due last, so once it has started, the other two dates have passed and their
    // counts can be checked without more waiting.
    controller.schedule(soon(60), [&] { ++first.starts; }, [&] { ++first.cancels; }, QStringLiteral("a"));
    controller.schedule(soon(150), [&] { ++other.starts; }, [&] { ++other.cancels; }, QStringLiteral("b"));
    const QDateTime later = soon(200);
    controller.schedule(later, [&] { ++second.starts; }, [&] { ++second.cancels; }, QStringLiteral("a"));
    // No events have been processed since the replacement, so the cancel action must have run
    // inside schedule().
    EXPECT_EQ(first.cancels, 1);
    EXPECT_EQ(controller.scheduledTask(QStringLiteral("a"))->fireDate, later);

    EXPECT_TRUE(QTest::qWaitFor([&] { return second.starts == 1; }, 5000));
    EXPECT_EQ(first.starts, 0);
    EXPECT_EQ(other.starts, 1); // other identifiers are untouched
    EXPECT_EQ(second.cancels, 0);
}

TEST(PTDelayedStartController, CancellingRunsTheCancelActionInsteadOfTheStart)
{
    PTDelayedStartController controller;
    Counts counts;
    controller.schedule(soon(), [&] { ++counts.starts; }, [&] { ++counts.cancels; }, QStringLiteral("x"));
    EXPECT_TRUE(controller.cancelTask(QStringLiteral("x")));
    // The task is already gone, so this returns false and must not run the cancel action again:
    // the count below stays at 1.
    EXPECT_FALSE(controller.cancelTask(QStringLiteral("x")));
    // Well beyond the 80 ms at which the start was due.
    QTest::qWait(200);
    EXPECT_EQ(counts.starts, 0);
    EXPECT_EQ(counts.cancels, 1);
}

TEST(PTDelayedStartController, ADateInThePastSchedulesNothing)
{
    PTDelayedStartController controller;
    int runs = 0;
    EXPECT_FALSE(controller.schedule(QDateTime::currentDateTime().addSecs(-5), [&] { ++runs; }, {}, QStringLiteral("p")).has_value());
    // A default QDateTime is invalid and is refused in the same way as a past date.
    EXPECT_FALSE(controller.schedule(QDateTime(), [&] { ++runs; }, {}, QStringLiteral("p")).has_value());
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
}

TEST(PTDelayedStartController, AsksTheUserForTheDate)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    PTDelayedStartController controller;
    const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
    const QString typed = tomorrow.toString(PTDelayedStartController::dateFormat);

    // The answer has to be queued before the question is asked.
    alerts.answer(ZRAlertFirstButtonReturn, false, typed);
    Counts counts;
    const auto task = controller.scheduleDelayedStart([&] { ++counts.starts; }, [&] { ++counts.cancels; }, QStringLiteral("row"));
    ASSERT_TRUE(task.has_value());
    // Compared as text, because the typed form need not carry all that a QDateTime holds, such as
    // milliseconds.
    EXPECT_EQ(task->fireDate.toString(PTDelayedStartController::dateFormat), typed);
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_TRUE(alerts.asked()[0].alert.accessoryTextField.has_value());
    EXPECT_EQ(alerts.asked()[0].alert.buttons.size(), 2); // nothing scheduled yet: nothing to remove

    // Asked again, the question offers to remove the scheduled start.
    alerts.answer(ZRAlertThirdButtonReturn, false, typed);
    // The third button removes the task, so no task comes back even though the answer holds a
    // valid date. The empty actions are not needed, and the cancel action given in the first call
    // is the one that runs.
    EXPECT_FALSE(controller.scheduleDelayedStart({}, {}, QStringLiteral("row")).has_value());
    EXPECT_EQ(alerts.asked()[1].alert.buttons.size(), 3);
    EXPECT_EQ(counts.cancels, 1);
    EXPECT_FALSE(controller.scheduledTask(QStringLiteral("row")).has_value());
}

TEST(PTDelayedStartController, DeclinedOrInvalidAnswersScheduleNothing)
{
    PTDelayedStartController controller;
    // One alert is the question itself. A second follows when the user confirmed a date that
    // cannot be used; cancelling ends quietly, even with a valid date in the field.
    const struct {
        const char* name;
        ZRAlertResult answer;
        int expectedAlerts;
    } cases[] = {
        { "cancelled", { ZRAlertSecondButtonReturn, false, QStringLiteral("2099-01-01 10:00") }, 1 },
        { "not a date", { ZRAlertFirstButtonReturn, false, QStringLiteral("tomorrow") }, 2 },
        { "in the past", { ZRAlertFirstButtonReturn, false, QStringLiteral("2001-01-01 10:00") }, 2 },
    };
    for (const auto& entry : cases) {
        // A new presenter for each case lets the alert count start from zero.
        ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
        alerts.answer(entry.answer);
        EXPECT_FALSE(controller.scheduleDelayedStart([] {}, [] {}, QStringLiteral("q")).has_value()) << entry.name;
        EXPECT_EQ(alerts.asked().size(), entry.expectedAlerts) << entry.name;
    }
}
