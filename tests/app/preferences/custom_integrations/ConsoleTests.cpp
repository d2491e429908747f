/*
 * Tests the console window that shows what custom integrations log. Lines go in through the shared
 * log, possibly from another thread, and are read back from the console's text once the event loop
 * has delivered them. There is at most one console, and closing it only hides it, so the fixture
 * deletes it after each test.
 */
#include "TrovikCore/integration/CustomIntegration.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController+ConsoleViewController.h"

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {
using Console = ZRCustomIntegrationsPreferencesBaseViewController::ConsoleViewController;

void log(const QString& message) { CustomIntegration::Log::shared().log(message); }

// Each test starts without a console.
class IntegrationConsole : public ::testing::Test {
protected:
    // Deleting null is harmless, so a test may end without a console.
    void TearDown() override { delete Console::existing(); }
};

TEST_F(IntegrationConsole, LinesCarryTheSecondsSinceTheConsoleWasMade)
{
    // Two decimals, rounded: 123.456 becomes 123.46.
    const struct {
        double seconds;
        const char* prefix;
    } cases[] = { { 0.25, "0.25 - " }, { 1.5, "1.50 - " }, { 123.456, "123.46 - " }, { 0, "0.00 - " } };
    for (const auto& testCase : cases)
        EXPECT_EQ(Console::linePrefix(testCase.seconds), QString::fromLatin1(testCase.prefix));

    Console* console = Console::show();
    log(QStringLiteral("first\nsecond part"));
    log(QString());
    // Three line feeds: one inside the first message and one after each of the two messages. The
    // patterns below also need both lines to be logged within a second of opening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->text().count(QLatin1Char('\n')) == 3; }));
    const QStringList lines = console->text().split(QLatin1Char('\n'));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0\\.\\d\\d - first$")).match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("second part")) << "a message's own line feeds stay";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0\\.\\d\\d - $")).match(lines[2]).hasMatch()) << "an empty message is its prefix";
}

TEST_F(IntegrationConsole, LinesFromAWorkerThreadArriveInOrder)
{
    Console* console = Console::show();
    std::unique_ptr<QThread> worker(QThread::create([] {
        for (int line = 0; line < 500; ++line)
            log(QStringLiteral("line %1").arg(line));
    }));
    worker->start();
    // Runs the event loop in short turns while the worker is still logging, so that delivery and
    // logging can overlap.
    for (int line = 0; line < 5; ++line)
        QTest::qWait(1);
    // This blocks the main thread; lines still queued arrive in the wait that follows.
    worker->wait();
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->text().count(QLatin1Char('\n')) == 500; }));
    const QStringList lines = console->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    double previous = 0;
    for (int line = 0; line < 500; ++line) {
        const QStringList parts = lines[line].split(QStringLiteral(" - "));
        ASSERT_EQ(parts.value(1), QStringLiteral("line %1").arg(line));
        // Equal times are allowed, since many lines fall within the same hundredth of a second.
        EXPECT_GE(parts[0].toDouble(), previous) << "times rise with the lines";
        previous = parts[0].toDouble();
    }
}

TEST_F(IntegrationConsole, OneWindowWhoseClearKeepsTheTimeBase)
{
    Console* console = Console::show();
    EXPECT_EQ(Console::show(), console) << "a second opening brings the same window forward";
    int consoles = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        consoles += qobject_cast<Console*>(window) && window->isVisible();
    EXPECT_EQ(consoles, 1);

    // Longer than the 0.05 seconds checked below. Had clearing restarted the clock, the next line
    // would begin near 0.00.
    QTest::qWait(60);
    // The clear action is the last one in the toolbar.
    console->findChild<QToolBar*>()->actions().last()->trigger();
    EXPECT_TRUE(console->text().isEmpty());
    log(QStringLiteral("after clearing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !console->text().isEmpty(); }));
    EXPECT_GE(console->text().section(QStringLiteral(" - "), 0, 0).toDouble(), 0.05);

    console->close();
    // A closed console still collects lines.
    log(QStringLiteral("while closed"));
    EXPECT_EQ(Console::show(), console) << "a closed console comes back with its text";
    EXPECT_TRUE(QTest::qWaitFor([&] { return console->text().contains(QStringLiteral("while closed")); }));
}

TEST_F(IntegrationConsole, AfterTheConsoleIsGoneLinesAreDroppedAndANewOneStartsAfresh)
{
    Console::show();
    log(QStringLiteral("old"));
    delete Console::existing();
    log(QStringLiteral("nobody listens"));
    // Gives anything still queued a chance to arrive before the new console exists.
    QTest::qWait(20);
    Console* fresh = Console::show();
    log(QStringLiteral("new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh->text().isEmpty(); }));
    EXPECT_FALSE(fresh->text().contains(QStringLiteral("old")));
    EXPECT_FALSE(fresh->text().contains(QStringLiteral("nobody listens")));
    EXPECT_TRUE(fresh->text().startsWith(QStringLiteral("0.")));
}

TEST_F(IntegrationConsole, ItsFrameIsKeptForTheNextOpening)
{
    Console* console = Console::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
    const QRect moved(130, 110, 640, 420);
    console->setGeometry(moved);
    // Closing stores the frame under the console's identifier. Deleting the object then makes the
    // next show() build a new window, which can know the geometry only from the preferences.
    console->close();
    EXPECT_TRUE(ZRPreferences::shared().contains(ZRWindowFrameAutosave::key(Console::identifier)));
    delete console;
    EXPECT_EQ(Console::show()->geometry(), moved);
}
} // namespace
