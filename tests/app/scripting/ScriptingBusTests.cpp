/*
 * Publishes the scripting interface on a private message bus and calls it from a second
 * connection, as an outside script would. Both ends live on one thread, so calls are sent
 * asynchronously and an event loop runs until the reply is in. What the commands hand over is read
 * from the recording engine, and refusals are read from the captured log. The last two tests need
 * no running bus: one calls the interface object directly, the other registers on an absent
 * connection.
 */
#include "app/DelegateTestDoubles.h"
#include "PrivateBus.h"
#include "app/IntakeRecordingEngine.h"

#include "ZRCore/ZRLog.h"
#include "utils/scripting/ZROpenAllURLsInTextCommand.h"
#include "utils/scripting/ZRScriptingInterface.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The call is answered on this thread, so wait for it in an event loop.
QDBusMessage callOf(const QString& method, const QVariantList& arguments)
{
    // Builds the message without sending it, so that callers can choose their own timeout.
    QDBusMessage message = QDBusMessage::createMethodCall(
        ZRScriptingInterface::serviceName, ZRScriptingInterface::objectPath, QStringLiteral("com.maroveld.Trovik"), method);
    message.setArguments(arguments);
    return message;
}

QDBusMessage callAndWait(QDBusConnection& caller, const QString& method, const QVariantList& arguments)
{
    // The call and the loop both give up after 5000 ms. If the loop's timer wins, the reply read
    // below is an invalid message, and the callers' check for ReplyMessage fails instead of the
    // test hanging.
    QDBusPendingCallWatcher watcher(caller.asyncCall(callOf(method, arguments), 5000));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec();
    return watcher.reply();
}

// The interface published on a bus of the test's own, and a second connection that calls it.
class ScriptingBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so no test sees a caller that
        // was never connected.
        if (!bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon";
        clearPreferences();
        ASSERT_TRUE(ZRScriptingInterface::registerOn(bus.connect(QStringLiteral("trovik")), &owner));
        caller = bus.connect(QStringLiteral("script"));
    }

    // Declared first and therefore destroyed last: the caller connection and the owner object go
    // away while the bus object still exists.
    PrivateBus bus;
    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    QObject owner;
    // A QDBusConnection cannot be built without a name, so this one is a placeholder until SetUp
    // assigns the real connection.
    QDBusConnection caller { QString() };
};

TEST_F(ScriptingBusTest, TheCommandsAnswerOverTheBus)
{

    const QDBusMessage started = callAndWait(caller, QStringLiteral("Start"), {});
    ASSERT_EQ(started.type(), QDBusMessage::ReplyMessage) << started.errorMessage().toStdString();
    EXPECT_EQ(started.arguments().value(0), QVariant(-1)) << "the queue is empty";

    const QDBusMessage opened = callAndWait(caller, QStringLiteral("OpenAllURLsInText"), { QStringLiteral("go to http://127.0.0.1:9/a") });
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    // The 1 says that links were handed over and is no count: the command tests get 1 for a text
    // with two links as well.
    EXPECT_EQ(opened.arguments().value(0), QVariant(1));
    ASSERT_EQ(engine.processCalls.size(), 1);
    EXPECT_EQ(engine.processCalls[0].links, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/a")) });

    ZRLogCapture log;
    // The first registration, made in SetUp on the same bus, still holds the service name.
    EXPECT_FALSE(ZRScriptingInterface::registerOn(bus.connect(QStringLiteral("second")), &owner)) << "the name is taken";
    EXPECT_TRUE(log.contains(QStringLiteral("cannot own com.maroveld.Trovik")));
}

TEST_F(ScriptingBusTest, ALargeTextIsSearchedWhileTheInterfaceKeepsAnswering)
{
    // The watchers belong to the fixture's owner, so their replies can still be read after the
    // loop has ended.
    auto call = [&](const QString& method, const QVariantList& arguments) {
        return new QDBusPendingCallWatcher(caller.asyncCall(callOf(method, arguments), 60000), &owner);
    };
    // A page's source pasted whole: entities everywhere, one link at the end.
    const QString text = QStringLiteral("&amp;&lt;&gt;&quot;").repeated(400000) + QStringLiteral(" http://127.0.0.1:9/a.mp4");
    QStringList answered;
    QEventLoop loop;
    // The long search is requested first and Start second, yet Start must be answered first. That
    // order fails if the search holds up the thread that answers calls. The text has 400000 times
    // 19 characters plus 25 for the blank and link, 7600025 in all, which stays below the limit
    // tested further down.
    QDBusPendingCallWatcher* opened = call(QStringLiteral("OpenAllURLsInText"), { text });
    QDBusPendingCallWatcher* started = call(QStringLiteral("Start"), {});
    for (auto [watcher, name] : { std::pair { opened, QStringLiteral("open") }, std::pair { started, QStringLiteral("start") } }) {
        // The name is captured by copy because the loop variable is gone by the time a reply
        // arrives.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &loop, [&, name] {
            answered.append(name);
            if (answered.size() == 2)
                loop.quit();
        });
    }
    // If this fires, fewer than two names were collected and the comparison of the order fails.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_EQ(answered, (QStringList { QStringLiteral("start"), QStringLiteral("open") }));
    EXPECT_EQ(opened->reply().arguments().value(0), QVariant(1)) << opened->reply().errorMessage().toStdString();
    ASSERT_EQ(engine.processCalls.size(), 1);
    EXPECT_EQ(engine.processCalls[0].links, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/a.mp4")) });
}

TEST(ScriptingBus, ATextLongerThanTheLimitIsRefused)
{
    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    ZRLogCapture log;
    ZRScriptingInterface interface;
    // The repeated piece is 25 characters long. For a limit of 16777216 the division gives 671088,
    // and one more repetition makes 16777225 characters, nine too many. The text is full of links
    // from its start, so the result 0 shows that it is refused whole and not cut to the limit.
    const QString text = QStringLiteral("http://127.0.0.1:9/a.mp4 ").repeated(ZROpenAllURLsInTextCommand::maximumTextLength / 25 + 1);
    EXPECT_EQ(interface.OpenAllURLsInText(text), 0);
    EXPECT_TRUE(engine.processCalls.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("at most 16777216 are read")));
}

TEST(ScriptingBus, NoBusIsLoggedNotFatal)
{
    ZRLogCapture log;
    QObject owner;
    EXPECT_FALSE(ZRScriptingInterface::registerOn(PrivateBus::absent(QStringLiteral("absent")), &owner));
    EXPECT_TRUE(log.contains(QStringLiteral("Scripting interface not available: no session bus")));
    // A failed registration must leave nothing behind on the owner it was given.
    EXPECT_TRUE(owner.children().isEmpty());
}
} // namespace
