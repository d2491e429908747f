/*
 * Checks the shared notice centre: notices wait their turn, replace one another by identifier and
 * fade out, while a progress indicator stays until it is told to go. The tests follow the centre's
 * shown and hidden signals and run the event loop while waiting. The centre outlives each test, so
 * the fixture shortens the display time at the start and waits at the end until nothing is
 * showing.
 */
#include "ZRCoreUI/ZRSystemNotificationCenter.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Turns the recorded signals into message texts, in the order in which the notices appeared.
QStringList messagesOf(const QSignalSpy& spy)
{
    QStringList messages;
    for (const QList<QVariant>& arguments : spy)
        messages.append(arguments.at(0).value<ZRSystemNotification>().message);
    return messages;
}

class SystemNotificationCenter : public ::testing::Test {
protected:
    void SetUp() override { center.setDisplayDuration(30); }
    void TearDown() override
    {
        center.hideProgressIndicator();
        // A notice still on screen or waiting would show up in the next test's signals, so this
        // waits until the centre is idle.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !center.currentNotification() && !center.isShowingProgressIndicator(); }));
    }

    ZRSystemNotificationCenter& center = ZRSystemNotificationCenter::shared();
    QSignalSpy shown { &center, &ZRSystemNotificationCenter::notificationShown };
    QSignalSpy hidden { &center, &ZRSystemNotificationCenter::notificationHidden };
};

} // namespace

TEST_F(SystemNotificationCenter, ShowsNoticesOneAfterAnotherAndFadesEachOut)
{
    center.show(ZRSystemNotification::confirmationMessage(QStringLiteral("Copied"), std::nullopt, QStringLiteral("a")));
    center.show(ZRSystemNotification::withSystemImage(QStringLiteral("exclamationmark.triangle"),
                                                      QStringLiteral("No Vantile preset set."), std::nullopt, QStringLiteral("b")));
    EXPECT_EQ(messagesOf(shown), QStringList { QStringLiteral("Copied") });
    // The notice on screen is not counted, so two calls leave one in the queue.
    EXPECT_EQ(center.queuedCount(), 1);

    ASSERT_TRUE(QTest::qWaitFor([this] { return hidden.size() == 2; }));
    EXPECT_EQ(messagesOf(shown), (QStringList { QStringLiteral("Copied"), QStringLiteral("No Vantile preset set.") }));
    EXPECT_EQ(hidden.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(hidden.at(1).at(0).toString(), QStringLiteral("b"));
    EXPECT_FALSE(center.currentNotification().has_value());
}

TEST_F(SystemNotificationCenter, TextsFromPagesShowAsTypedNotAsMarkup)
{
    const QString title = QStringLiteral("<b>Tom</b> & <a href=\"https://example.invalid\">Jerry</a>");
    center.show(ZRSystemNotification::confirmationMessage(title, title, QStringLiteral("markup")));
    QList<QLabel*> labels;
    // The notice sits in a top-level window of its own, so its labels are looked for in all
    // windows. Two matches are expected, one for the message and one for the text below it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text() == title)
                labels.append(label);
        }
    }
    ASSERT_EQ(labels.size(), 2);
    // By default a QLabel guesses the format and would render these tags as rich text, so the
    // plain format has to be set on each label.
    for (const QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(SystemNotificationCenter, ANoticeTakesThePlaceOfOneWithItsIdentifier)
{
    // Long enough for all four calls to be made while the first notice is still showing.
    center.setDisplayDuration(200);
    const QString changed = QStringLiteral("postprocesssing.changed");
    center.show(ZRSystemNotification::confirmationMessage(QStringLiteral("Convert"), std::nullopt, changed));
    center.show(ZRSystemNotification::confirmationMessage(QStringLiteral("Link ignored"), QStringLiteral("Automated mode enabled"),
                                                          QStringLiteral("other")));
    // This has the identifier of the notice on screen and takes its place at once. The next call
    // does the same to the waiting "Link ignored", which is therefore never shown, and the queue
    // stays at one.
    center.show(ZRSystemNotification::confirmationMessage(QStringLiteral("Extract audio"), std::nullopt, changed));
    center.show(ZRSystemNotification::confirmationMessage(QStringLiteral("Ignored again"), std::nullopt, QStringLiteral("other")));

    ASSERT_TRUE(center.currentNotification().has_value());
    EXPECT_EQ(center.currentNotification()->message, QStringLiteral("Extract audio"));
    EXPECT_EQ(center.queuedCount(), 1);
    // Three notices were shown but only two hidden, because replacing the one on screen does not
    // count as hiding it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return hidden.size() == 2; }));
    EXPECT_EQ(messagesOf(shown),
              (QStringList { QStringLiteral("Convert"), QStringLiteral("Extract audio"), QStringLiteral("Ignored again") }));
}

TEST_F(SystemNotificationCenter, TheProgressIndicatorStaysUntilHidden)
{
    center.showProgressIndicator(QStringLiteral("Importing…"));
    // Waits well past the 30 set as display duration, after which an ordinary notice would be on
    // its way out.
    QTest::qWait(100);
    EXPECT_TRUE(center.isShowingProgressIndicator());
    center.hideProgressIndicator();
    // Hiding may take a moment to finish, so the state is polled instead of read at once.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !center.isShowingProgressIndicator(); }));
}
