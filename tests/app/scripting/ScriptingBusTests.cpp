#include "app/DelegateTestDoubles.h"
#include "PrivateBus.h"
#include "app/IntakeRecordingEngine.h"

#include "ZRCore/ZRLog.h"
#include "utils/scripting/ZRScriptingInterface.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The call is answered on this thread, so wait for it in an event loop.
QDBusMessage callAndWait(QDBusConnection& caller, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        ZRScriptingInterface::serviceName, ZRScriptingInterface::objectPath, QStringLiteral("com.maroveld.Trovik"), method);
    message.setArguments(arguments);
    QDBusPendingCallWatcher watcher(caller.asyncCall(message, 5000));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec();
    return watcher.reply();
}

TEST(ScriptingBus, TheCommandsAnswerOverTheBus)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    clearPreferences();
    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    QObject owner;
    ASSERT_TRUE(ZRScriptingInterface::registerOn(bus.connect(QStringLiteral("trovik")), &owner));
    QDBusConnection caller = bus.connect(QStringLiteral("script"));

    const QDBusMessage started = callAndWait(caller, QStringLiteral("Start"), {});
    ASSERT_EQ(started.type(), QDBusMessage::ReplyMessage) << started.errorMessage().toStdString();
    EXPECT_EQ(started.arguments().value(0), QVariant(-1)) << "the queue is empty";

    const QDBusMessage opened = callAndWait(caller, QStringLiteral("OpenAllURLsInText"), { QStringLiteral("go to http://127.0.0.1:9/a") });
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_EQ(opened.arguments().value(0), QVariant(1));
    ASSERT_EQ(engine.processCalls.size(), 1);
    EXPECT_EQ(engine.processCalls[0].links, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/a")) });

    ZRLogCapture log;
    EXPECT_FALSE(ZRScriptingInterface::registerOn(bus.connect(QStringLiteral("second")), &owner)) << "the name is taken";
    EXPECT_TRUE(log.contains(QStringLiteral("cannot own com.maroveld.Trovik")));
}

TEST(ScriptingBus, NoBusIsLoggedNotFatal)
{
    ZRLogCapture log;
    QObject owner;
    EXPECT_FALSE(ZRScriptingInterface::registerOn(PrivateBus::absent(QStringLiteral("absent")), &owner));
    EXPECT_TRUE(log.contains(QStringLiteral("Scripting interface not available: no session bus")));
    EXPECT_TRUE(owner.children().isEmpty());
}
} // namespace
