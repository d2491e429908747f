/*
 * Tests desktop notifications in two forms: the D-Bus client against a fake server on a private
 * bus, and the in-memory fake that other tests can install. The fixture gives the client its own
 * bus connection and collects the actions it reports in invocations. Signals sent by the server
 * arrive only when events are served, so tests wait with eventually() before they look at that
 * list. To show that a signal was ignored, a test sends a second one that must be reported and
 * waits for that.
 */
#include "Platform/DBusDesktopNotifications.h"

#include "Eventually.h"
#include "FakeBusServices.h"
#include "FakeDesktopNotifications.h"
#include "PlatformMessageCapture.h"
#include "PrivateBus.h"

#include <QDBusMessage>
#include <gtest/gtest.h>

using Platform::DBusDesktopNotifications;
using Platform::DesktopNotification;

namespace {
// The starting point of the tests, copied and changed where something else is needed. Each action
// is a key followed by its label.
const DesktopNotification finished { QStringLiteral("uuid-1"), QStringLiteral("Download finished."), QStringLiteral("Clip"),
                                     { { QStringLiteral("com.maroveld.Trovik.Open"), QStringLiteral("Open") },
                                       { QStringLiteral("com.maroveld.Trovik.RevealInFinder"),
                                         QStringLiteral("Reveal in Folder") } } };

// Comparable, so that whole lists can be checked at once, including that nothing extra was
// reported.
struct Invocation {
    quint32 id;
    QString key;
    bool operator==(const Invocation&) const = default;
};

class DBusDesktopNotificationsOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp() also skips the test body, so the null pointers below are not used on
        // a machine without the daemon.
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        server = new FakeNotificationServer;
        bus.serve(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"), server);
        notifications = std::make_unique<DBusDesktopNotifications>(bus.connect(QStringLiteral("notifications-client")));
        notifications->setActionHandler([this](quint32 id, const QString& key) { invocations.append({ id, key }); });
    }

    // Sends through the connection that owns the service, so the client sees the signal as coming
    // from the notification server. It returns without waiting for delivery.
    void emitFromServer(const QString& name, const QList<QVariant>& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        bus.serviceConnection().send(signal);
    }

    PrivateBus bus;
    FakeNotificationServer* server = nullptr;
    std::unique_ptr<DBusDesktopNotifications> notifications;
    QList<Invocation> invocations;
};
} // namespace

// Without a connection, show() gives no id and close() gives false, and the failure to show is
// logged.
TEST(DBusDesktopNotifications, WithoutBusShowsNothingAndLogs)
{
    PlatformMessageCapture log;
    DBusDesktopNotifications notifications(PrivateBus::absent(QStringLiteral("notifications-absent-bus")));
    EXPECT_EQ(notifications.show(finished), std::nullopt);
    EXPECT_FALSE(notifications.close(1));
    EXPECT_TRUE(log.contains(QStringLiteral("notification not shown")));
}

// Here the bus works but nobody owns the notification name, so the call itself fails. The log text
// differs from the one without a bus.
TEST(DBusDesktopNotifications, NoServiceOnTheBusIsAFailure)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    PlatformMessageCapture log;
    DBusDesktopNotifications notifications(bus.connect(QStringLiteral("notifications-client")));
    EXPECT_EQ(notifications.show(finished), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not show notification")));
}

TEST_F(DBusDesktopNotificationsOnPrivateBus, SendsTitleBodyAndActionsInOrder)
{
    const auto id = notifications->show(finished);
    ASSERT_TRUE(id);
    ASSERT_EQ(server->received().size(), 1);
    const auto received = server->received().first();
    EXPECT_EQ(received.appName, QStringLiteral("Trovik"));
    // Zero asks the server for a new notification instead of replacing one.
    EXPECT_EQ(received.replacesId, 0u);
    EXPECT_EQ(received.summary, QStringLiteral("Download finished."));
    EXPECT_EQ(received.body, QStringLiteral("Clip"));
    // D-Bus carries the actions as one flat list in which keys and labels alternate, so two
    // actions make four strings.
    EXPECT_EQ(received.actions, (QStringList { QStringLiteral("com.maroveld.Trovik.Open"), QStringLiteral("Open"),
                                               QStringLiteral("com.maroveld.Trovik.RevealInFinder"),
                                               QStringLiteral("Reveal in Folder") }));
    EXPECT_EQ(received.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("trovik"));
}

// The same body is sent twice: unchanged to the first server setup, then escaped once the server
// announces body-markup. Either way the user reads the text as typed, and the link stays plain
// text.
TEST_F(DBusDesktopNotificationsOnPrivateBus, ABodyShowsAsTypedOnServersWithAndWithoutMarkup)
{
    DesktopNotification hostile = finished;
    hostile.body = QStringLiteral("Tom & Jerry <a href=\"https://example.invalid\">win</a>");
    ASSERT_TRUE(notifications->show(hostile));
    EXPECT_EQ(server->received().last().body, hostile.body);

    server->setCapabilities({ QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup") });
    // Created after the capabilities changed, so the result does not depend on whether a client
    // asks for them once or for each notification.
    DBusDesktopNotifications markupClient(bus.connect(QStringLiteral("notifications-markup-client")));
    ASSERT_TRUE(markupClient.show(hostile));
    EXPECT_EQ(server->received().last().body,
              QStringLiteral("Tom &amp; Jerry &lt;a href=&quot;https://example.invalid&quot;&gt;win&lt;/a&gt;"));
    EXPECT_EQ(server->received().last().summary, hostile.title);
}

// The client remembers which server id belongs to an identifier. Showing uuid-1 again passes that
// id as replacesId, uuid-2 starts with 0, and after the closing signal uuid-1 starts with 0 too.
TEST_F(DBusDesktopNotificationsOnPrivateBus, SameIdentifierReplacesUntilClosed)
{
    const auto first = notifications->show(finished);
    DesktopNotification retried = finished;
    retried.title = QStringLiteral("Download failed.");
    // The fake server answers a replacement with the id it was given, so second equals first.
    const auto second = notifications->show(retried);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(server->received().at(1).replacesId, *first);

    DesktopNotification other = finished;
    // A different identifier must not take over the notification of uuid-1.
    other.identifier = QStringLiteral("uuid-2");
    const auto otherId = notifications->show(other);
    EXPECT_EQ(server->received().at(2).replacesId, 0u);

    emitFromServer(QStringLiteral("NotificationClosed"), { *second, 2u });
    // Signals arrive in order, so this action shows that the closing was handled.
    emitFromServer(QStringLiteral("ActionInvoked"), { *otherId, QStringLiteral("default") });
    ASSERT_TRUE(eventually([&] { return !invocations.isEmpty(); }));
    notifications->show(finished);
    EXPECT_EQ(server->received().last().replacesId, 0u) << "a closed notification is not replaced, a new one is shown";
}

TEST_F(DBusDesktopNotificationsOnPrivateBus, AnswersActionsOfItsOwnNotificationsOnly)
{
    const auto id = notifications->show(finished);
    ASSERT_TRUE(id);
    // An id this client never received, as if another program's notification had been clicked. It
    // is sent first, so by the time the second signal is reported this one has been dealt with,
    // and the list would show both had it been accepted.
    emitFromServer(QStringLiteral("ActionInvoked"), { *id + 100, QStringLiteral("com.maroveld.Trovik.Open") });
    emitFromServer(QStringLiteral("ActionInvoked"), { *id, QStringLiteral("com.maroveld.Trovik.RevealInFinder") });
    ASSERT_TRUE(eventually([&] { return !invocations.isEmpty(); }));
    EXPECT_EQ(invocations, (QList<Invocation> { { *id, QStringLiteral("com.maroveld.Trovik.RevealInFinder") } }));
}

TEST_F(DBusDesktopNotificationsOnPrivateBus, CloseReachesTheServerAndStopsActions)
{
    const auto id = notifications->show(finished);
    ASSERT_TRUE(id);
    EXPECT_TRUE(notifications->close(*id));
    EXPECT_EQ(server->closed(), QList<uint> { *id });
    // Arrives after closing and must be dropped.
    emitFromServer(QStringLiteral("ActionInvoked"), { *id, DBusDesktopNotifications::defaultActionKey() });
    // Closing also has to forget the identifier. Otherwise the server would hand back the old id,
    // and the late action could not be told from the marker's.
    const auto marker = notifications->show(finished);
    emitFromServer(QStringLiteral("ActionInvoked"), { *marker, DBusDesktopNotifications::defaultActionKey() });
    ASSERT_TRUE(eventually([&] { return !invocations.isEmpty(); }));
    EXPECT_EQ(invocations, (QList<Invocation> { { *marker, QStringLiteral("default") } }));
}

// Checks the in-memory fake through the shared interface, with no bus involved, so tests built on
// it can rely on the same rules for replacing and closing.
TEST(FakeDesktopNotifications, RecordsReplacesAndFiresActions)
{
    FakeDesktopNotifications* fake = FakeDesktopNotifications::install();
    Platform::DesktopNotifications& notifications = Platform::DesktopNotifications::shared();
    QList<Invocation> invocations;
    notifications.setActionHandler([&](quint32 id, const QString& key) { invocations.append({ id, key }); });

    const auto first = notifications.show(finished);
    DesktopNotification failed = finished;
    failed.title = QStringLiteral("Download failed.");
    const auto replaced = notifications.show(failed);
    ASSERT_TRUE(first && replaced);
    EXPECT_EQ(*first, *replaced);
    // Both calls are recorded although they share an id, while showing() gives the latest
    // notification for that id.
    EXPECT_EQ(fake->shown.size(), 2);
    EXPECT_EQ(fake->showing(*first)->title, QStringLiteral("Download failed."));

    EXPECT_TRUE(fake->fireAction(*first, QStringLiteral("com.maroveld.Trovik.Retry")));
    EXPECT_TRUE(notifications.close(*first));
    // After closing, firing fails and the handler is not called, so the list below holds just the
    // Retry action.
    EXPECT_FALSE(fake->fireAction(*first, QStringLiteral("default")));
    EXPECT_EQ(invocations, (QList<Invocation> { { *first, QStringLiteral("com.maroveld.Trovik.Retry") } }));

    // Makes the fake behave like a missing notification service.
    fake->available = false;
    EXPECT_EQ(notifications.show(finished), std::nullopt);
    // Takes the fake out of use, along with its handler, which refers to the list local to this
    // test.
    Platform::DesktopNotifications::setShared(nullptr);
}
