/*
 * Runs the client of the online integration registry against a loopback HTTP server and a local
 * store. A test publishes an index and perhaps integration files, then reloads, installs or
 * updates, and the fixture turns each callback into a plain return value by waiting in the event
 * loop. Updates and link lookups work on the rows of the last good reload, so a reload comes
 * first. Errors come back as text, and the checks after a failure confirm that the earlier rows or
 * the stored integrations are still there.
 */
#include "TrovikCore/integration/CustomIntegrationsOnlineRegistry.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
using Entry = CustomIntegrationsOnlineRegistry::Entry;
using Loaded = CustomIntegrationsOnlineRegistry::Loaded;

// Builds one index row with host and file name derived from the name: Fine gives fine.example and
// fine.tkci. A test that serves the file must use that lower-case name.
QVariantMap row(const QString& name, const QString& uuid, const QString& version, const QString& pattern = QStringLiteral("example"))
{
    const QStringList values { name, name.toLower() + QStringLiteral(".example"), QStringLiteral("https://example.com/1"),
        QStringLiteral("A comment"), name.toLower() + QStringLiteral(".tkci"), uuid, QStringLiteral("2024-02-01"), pattern, version };
    QVariantMap map;
    // Values and keys are paired by position, so the list above has to follow the order of
    // Entry::keys().
    for (qsizetype index = 0; index < values.size(); ++index)
        map.insert(Entry::keys().at(index), values.at(index));
    return map;
}

QByteArray xml(const QVariant& root) { return ZRPropertyList::xmlData(root).value(); }

// The same two rows as the first fixture below, as another writer makes them in binary form.
const QByteArray binaryIndex = QByteArray::fromBase64(
    "YnBsaXN0MDCiARTZAgMEBQYHCAkKCwwNDg8QERITV2NvbW1lbnRUaG9zdF8QE2ludGVncmF0aW9uRmlsZU5hbWVfEA9pbnRlZ3JhdGlvblVVSURfEBRsYXN0VXBk"
    "YXRlRGF0ZVN0cmluZ1RuYW1lWnNhbXBsZUxpbmtfEBFzdXBwb3J0ZWRVUkxSZWdleFd2ZXJzaW9uW1Nob3J0IGNsaXBzXWNsaXBzLmV4YW1wbGVaY2xpcHMudGtj"
    "aVpVVUlELUNMSVBTWjIwMjQtMDItMDFVQ2xpcHNfEBlodHRwczovL2NsaXBzLmV4YW1wbGUvdi8xXxAjXmh0dHBzPzovLyh3d3dcLik/Y2xpcHNcLmV4YW1wbGUv"
    "di9WMS4xMC4w2QIDBAUGBwgJChUWFxgZGhscHVhMZWN0dXJlc110YWxrcy5leGFtcGxlWnRhbGtzLnRrY2laVVVJRC1UQUxLU1owMS4wMi4yMDI0VVRhbGtzXxAZ"
    "aHR0cHM6Ly90YWxrcy5leGFtcGxlL3QvMV8QEXRhbGtzXC5leGFtcGxlL3QvVTIuMC4wAAgACwAeACYAKwBBAFMAagBvAHoAjgCWAKIAsAC7AMYA0QDXAPMBGQEg"
    "ATMBPAFKAVUBYAFrAXEBjQGhAAAAAAAAAgEAAAAAAAAAHgAAAAAAAAAAAAAAAAAAAac=");

// The rows differ where the decoding is tested: the first date is written year first and the
// second day first, and the first pattern is anchored while the second may match anywhere in a
// link.
QVariantList twoRows()
{
    QVariantMap clips { { "name", "Clips" }, { "host", "clips.example" }, { "sampleLink", "https://clips.example/v/1" },
        { "comment", "Short clips" }, { "integrationFileName", "clips.tkci" }, { "integrationUUID", "UUID-CLIPS" },
        { "lastUpdateDateString", "2024-02-01" }, { "supportedURLRegex", R"(^https?://(www\.)?clips\.example/v/)" }, { "version", "1.10.0" } };
    QVariantMap talks { { "name", "Talks" }, { "host", "talks.example" }, { "sampleLink", "https://talks.example/t/1" },
        { "comment", "Lectures" }, { "integrationFileName", "talks.tkci" }, { "integrationUUID", "UUID-TALKS" },
        { "lastUpdateDateString", "01.02.2024" }, { "supportedURLRegex", R"(talks\.example/t/)" }, { "version", "2.0.0" } };
    return { clips, talks };
}

// Gives each test a listening server, a store and a client working on that store. The base address
// is a static preference shared by all clients, so it is set before each test and emptied
// afterwards.
class OnlineRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The address is asked for only once the server listens, and a failure here ends the setup
        // before that.
        ASSERT_TRUE(server.listen());
        CustomIntegrationsOnlineRegistry::baseURLPreference.set(server.url(QStringLiteral("/repo/")).toString());
    }
    void TearDown() override { CustomIntegrationsOnlineRegistry::baseURLPreference.set(QString()); }

    // Tests call this again to swap the index between reloads. The index lies below
    // refs/heads/main, whereas integration files lie directly below main, and both paths must
    // agree with those the client builds.
    void serveIndex(const QByteArray& body, int status = 200)
    {
        LoopbackHttpServer::Route route;
        route.body = body;
        route.status = status;
        server.setRoute(QStringLiteral("/repo/refs/heads/main/registry.plist"), route);
    }

    // An integration file for the row's identifier at a version.
    void serveIntegration(const QString& fileName, const QString& uuid, const QVersionNumber& version, const QString& name = QStringLiteral("Served"))
    {
        // The file is made from a real integration's dictionary, so the client has to decode the
        // same form that the store works with.
        CustomIntegration integration;
        integration.setIdentifier(uuid);
        integration.setName(name);
        integration.setVersion(version);
        server.serveBytes(QStringLiteral("/repo/main/") + fileName, xml(integration.dictionaryRepresentation()));
    }

    // An import whose identifier is already taken gets a new one, so an integration with the same
    // identifier must be removed before this is called.
    CustomIntegration* installLocally(const QString& uuid, const QVersionNumber& version)
    {
        auto integration = std::make_unique<CustomIntegration>();
        integration->setIdentifier(uuid);
        integration->setName(QStringLiteral("Local"));
        integration->setVersion(version);
        return store.importIntegration(std::move(integration));
    }

    Loaded reload()
    {
        // The optional tells a callback that never came from one that brought an empty result.
        // After ten seconds without a callback the test is marked as failed and the error reads
        // "no answer".
        std::optional<Loaded> result;
        client.reload([&](const Loaded& loaded) { result = loaded; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(Loaded { {}, QStringLiteral("no answer") });
    }

    // Returns the error text, which is empty when the installation succeeded.
    QString install(const Entry& entry)
    {
        std::optional<QString> result;
        client.install(entry, [&](const QString& error) { result = error; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(QStringLiteral("no answer"));
    }

    // Returns one error for each row that failed; the list is also empty when no row needed an
    // update.
    QStringList update()
    {
        std::optional<QStringList> result;
        client.update([&](const QStringList& errors) { result = errors; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(QStringList { QStringLiteral("no answer") });
    }

    LoopbackHttpServer server;
    CustomIntegrationRegistry store { TestEnvironment::current().root() + QStringLiteral("/online-registry/custom-integrations.plist") };
    // The client is built on the store, so the store is declared before it: members are
    // constructed in this order and destroyed in reverse.
    CustomIntegrationsOnlineRegistry client { store };
};
} // namespace

TEST_F(OnlineRegistry, LoadsTheSameTwoRowsFromAnXMLOrABinaryIndex)
{
    // The route names no format, so the client has to tell XML from binary by the content. The
    // same client loads both in turn, and the second load must leave two rows and not four.
    for (const QByteArray& body : { xml(twoRows()), binaryIndex }) {
        serveIndex(body);
        const Loaded loaded = reload();
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        ASSERT_EQ(client.entries().size(), 2);
        EXPECT_EQ(client.entries(), loaded.entries);
        const Entry& clips = client.entries().at(0);
        EXPECT_EQ(clips.name, QStringLiteral("Clips"));
        EXPECT_EQ(clips.integrationUUID, QStringLiteral("UUID-CLIPS"));
        EXPECT_EQ(clips.versionNumber(), QVersionNumber(1, 10, 0));
        // The row holds a day without a time, which becomes midnight.
        EXPECT_EQ(clips.lastUpdateDate(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        // A date in another form gives the distant past rather than failing the row.
        EXPECT_EQ(client.entries().at(1).lastUpdateDate().date(), QDate(1, 1, 1));
    }
}

TEST_F(OnlineRegistry, AnIndexIsTakenWholeOrNotAtAll)
{
    serveIndex(xml(twoRows()));
    // This load provides the two rows that must survive each refusal below.
    ASSERT_TRUE(reload().ok());

    QVariantMap noVersion = twoRows().at(1).toMap();
    noVersion.remove(QStringLiteral("version"));
    QVariantMap numberVersion = twoRows().at(1).toMap();
    // The value is a number where the row needs text, and it must not be converted.
    numberVersion.insert(QStringLiteral("version"), 2);
    // In the cases with a faulty row, that row follows a valid one, so a decoder that kept the
    // good part would show up as one entry instead of none. The 404 case fails by its status, and
    // the page after it has status 200 and fails by its content.
    const struct {
        const char* label;
        QByteArray body;
        int status;
    } refused[] = {
        { "a row without a version", xml(QVariantList { twoRows().at(0), noVersion }), 200 },
        { "a version that is a number", xml(QVariantList { twoRows().at(0), numberVersion }), 200 },
        { "a root that is no list", xml(twoRows().at(0)), 200 },
        { "a row that is no dictionary", xml(QVariantList { twoRows().at(0), QStringLiteral("text") }), 200 },
        { "an error page", "<html>Not found</html>", 404 },
        { "a page that is no property list", "<html>Hello</html>", 200 },
    };
    for (const auto& entry : refused) {
        serveIndex(entry.body, entry.status);
        const Loaded loaded = reload();
        EXPECT_FALSE(loaded.ok()) << entry.label;
        EXPECT_TRUE(loaded.entries.isEmpty()) << entry.label;
        EXPECT_EQ(client.entries().size(), 2) << entry.label; // the previous rows stay
    }

    // Further keys are ignored; an empty list is a registry with no rows.
    QVariantMap extra = twoRows().at(0).toMap();
    extra.insert(QStringLiteral("stars"), 5);
    // An accepted index replaces the rows: two become one here, and none after the empty list.
    serveIndex(xml(QVariantList { extra }));
    EXPECT_EQ(reload().entries.size(), 1);
    serveIndex(xml(QVariantList {}));
    EXPECT_TRUE(reload().ok());
    EXPECT_TRUE(client.entries().isEmpty());
}

TEST_F(OnlineRegistry, InstallStoresTheDecodedIntegrationMarkedAsFromTheRegistry)
{
    serveIndex(xml(twoRows()));
    ASSERT_TRUE(reload().ok());
    serveIntegration(QStringLiteral("clips.tkci"), QStringLiteral("UUID-CLIPS"), QVersionNumber(1, 10, 0), QStringLiteral("Clips"));

    // An empty string means there was no error.
    EXPECT_EQ(install(client.entries().at(0)), QString());
    const CustomIntegration* installed = store.integration(QStringLiteral("UUID-CLIPS"));
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->name(), QStringLiteral("Clips"));
    EXPECT_TRUE(installed->isFromOnlineRegistry());

    // A file that does not decode, or is missing, leaves the store as it was.
    server.serveBytes(QStringLiteral("/repo/main/talks.tkci"), "not an integration");
    // The file is first there but undecodable, then gone altogether. Both give an error, and the
    // count below stays at 1, which is the Clips integration from above.
    EXPECT_FALSE(install(client.entries().at(1)).isEmpty());
    server.removeRoute(QStringLiteral("/repo/main/talks.tkci"));
    EXPECT_FALSE(install(client.entries().at(1)).isEmpty());
    EXPECT_EQ(store.availableIntegrations().size(), 1);
}

TEST_F(OnlineRegistry, AFileNameThatIsNoPlainNameIsRefusedUnfetched)
{
    // The names try a parent directory, a subdirectory, an empty name and a backslash. Each must
    // be refused before an address is built from it.
    for (const char* name : { "../secret.tkci", "..", "folder/clips.tkci", "", "back\\slash.tkci" }) {
        // The row is decoded directly and not loaded through the client, so that the check for no
        // requests at all can hold after the loop.
        Entry entry = CustomIntegrationsOnlineRegistry::decodeIndex(xml(twoRows())).entries.at(0);
        entry.integrationFileName = QString::fromUtf8(name);
        EXPECT_TRUE(install(entry).contains(QStringLiteral("not a plain file name"))) << name;
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(store.availableIntegrations().isEmpty());

    // Characters a link cannot hold are escaped into the one segment.
    Entry spaced = CustomIntegrationsOnlineRegistry::decodeIndex(xml(twoRows())).entries.at(0);
    spaced.integrationFileName = QStringLiteral("my clips?.tkci");
    // An unescaped question mark would start a query and cut the path off after "my clips". Here
    // the space becomes %20 and the mark %3F, and the name stays one path segment.
    EXPECT_EQ(client.integrationFileURL(spaced).path(QUrl::FullyEncoded), QStringLiteral("/repo/main/my%20clips%3F.tkci"));
}

TEST_F(OnlineRegistry, UpdatesAnInstalledIntegrationOnlyWhenTheRowIsNewer)
{
    // In the first case the leading numbers are equal and 2 is below 10, so the row is newer. In
    // the last, QVersionNumber by itself orders 1.10 below 1.10.0, so the client has to treat
    // missing trailing zeros as equal to avoid a needless update.
    const struct {
        const char* label;
        QVersionNumber installed;
        bool updated;
    } cases[] = {
        // Minor numbers 2 and 10 compare as numbers, not as text.
        { "1.2.10 below 1.10.0", QVersionNumber(1, 2, 10), true },
        { "equal", QVersionNumber(1, 10, 0), false },
        { "higher", QVersionNumber(2, 0, 0), false },
        { "equal, written shorter", QVersionNumber(1, 10), false },
    };
    serveIndex(xml(twoRows()));
    ASSERT_TRUE(reload().ok());
    serveIntegration(QStringLiteral("clips.tkci"), QStringLiteral("UUID-CLIPS"), QVersionNumber(1, 10, 0), QStringLiteral("Updated"));
    for (const auto& entry : cases) {
        // An earlier round leaves this integration behind. Without the removal the import would
        // receive a new identifier, and the update would go on looking at the old one.
        if (CustomIntegration* old = store.integration(QStringLiteral("UUID-CLIPS")))
            store.removeIntegration(old);
        installLocally(QStringLiteral("UUID-CLIPS"), entry.installed);
        // No row in the index has this identifier, so an update must leave it alone.
        CustomIntegration* untouched = installLocally(QStringLiteral("UUID-ELSEWHERE"), QVersionNumber(0, 1));
        // Requests are counted per case, so those of earlier rounds have to go.
        server.clearRequests();

        EXPECT_EQ(update(), QStringList()) << entry.label;
        const CustomIntegration* now = store.integration(QStringLiteral("UUID-CLIPS"));
        ASSERT_NE(now, nullptr) << entry.label;
        EXPECT_EQ(now->name() == QStringLiteral("Updated"), entry.updated) << entry.label;
        EXPECT_EQ(now->isFromOnlineRegistry(), entry.updated) << entry.label;
        // An integration that is not older must not even be downloaded, which the name and the
        // mark alone would not show.
        EXPECT_EQ(server.requests(QStringLiteral("/repo/main/clips.tkci")).size(), entry.updated ? 1 : 0) << entry.label;
        // Comparing pointers shows that the object was not replaced by an equal one.
        EXPECT_EQ(store.integration(QStringLiteral("UUID-ELSEWHERE")), untouched) << entry.label;
        // Frees the identifier so the next round can import it again.
        store.removeIntegration(untouched);
    }
}

TEST_F(OnlineRegistry, AFailedRowIsReportedAndTheLaterOnesStillUpdate)
{
    // Only fine.tkci is served further down. The download for the first row therefore fails, and
    // the second row shows whether the update carries on.
    serveIndex(xml(QVariantList { row(QStringLiteral("Broken"), QStringLiteral("UUID-A"), QStringLiteral("2.0.0")),
        row(QStringLiteral("Fine"), QStringLiteral("UUID-B"), QStringLiteral("2.0.0")) }));
    ASSERT_TRUE(reload().ok());
    installLocally(QStringLiteral("UUID-A"), QVersionNumber(1, 0, 0));
    installLocally(QStringLiteral("UUID-B"), QVersionNumber(1, 0, 0));
    serveIntegration(QStringLiteral("fine.tkci"), QStringLiteral("UUID-B"), QVersionNumber(2, 0, 0), QStringLiteral("Fine 2"));

    // The capture has to exist before the update whose message is checked at the end.
    ZRLogCapture log;
    // One error for two outdated rows: the first keeps its local copy, the second is replaced.
    EXPECT_EQ(update().size(), 1);
    EXPECT_EQ(store.integration(QStringLiteral("UUID-A"))->name(), QStringLiteral("Local"));
    EXPECT_EQ(store.integration(QStringLiteral("UUID-B"))->name(), QStringLiteral("Fine 2"));
    // The message uses the name of the installed integration, Local, and not the name in the row.
    EXPECT_TRUE(log.contains(QStringLiteral("Will be updating Local [UUID-B] as local version 1.0.0 is lower than remote 2.0.0.")));
}

TEST_F(OnlineRegistry, AServerThatStallsEndsInATimeoutWithAClearError)
{
    LoopbackHttpServer::Route stalled;
    stalled.body = xml(twoRows());
    stalled.stallAfterBytes = 0;
    server.setRoute(QStringLiteral("/repo/refs/heads/main/registry.plist"), stalled);
    // The client's limit has to run out well before the ten seconds the helper waits. Otherwise
    // the error would be the helper's "no answer" and the check below would fail.
    client.setTimeout(300);
    const Loaded loaded = reload();
    EXPECT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.error.contains(QStringLiteral("stopped answering"))) << loaded.error.toStdString();
}

TEST_F(OnlineRegistry, TheBaseAddressMustBeConfiguredAndSafe)
{
    // An empty address has its own message, apart from the one for a scheme that is not accepted.
    const struct {
        const char* base;
        const char* error;
    } cases[] = {
        { "", "No online registry of integrations is configured." },
        { "http://registry.example/repo/", "must be an https address" },
        { "ftp://registry.example/repo/", "must be an https address" },
    };
    for (const auto& entry : cases) {
        CustomIntegrationsOnlineRegistry::baseURLPreference.set(QString::fromUtf8(entry.base));
        const Loaded loaded = reload();
        EXPECT_TRUE(loaded.error.contains(QString::fromUtf8(entry.error))) << entry.base << ": " << loaded.error.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
    // Without the final slash the two paths still go under the repository.
    CustomIntegrationsOnlineRegistry::baseURLPreference.set(QStringLiteral("https://registry.example/repo"));
    // Plain relative resolution would replace the last segment, repo, when the slash is missing,
    // so the client has to supply it.
    EXPECT_EQ(client.indexURL(), QUrl(QStringLiteral("https://registry.example/repo/refs/heads/main/registry.plist")));
}

TEST_F(OnlineRegistry, AFailedLinkFindsTheFirstRowWhosePatternTakesIt)
{
    // QUrl turns the host into lower case, so the lower-case pattern for talks.example matches
    // this link.
    const QUrl link(QStringLiteral("https://www.Talks.example/t/42"));
    EXPECT_FALSE(client.entryHandling(link)); // nothing before the first load
    // The first pattern is invalid and must be passed over, and the second names another host.
    // Talks and Later both match, so the order of the rows decides for Talks.
    serveIndex(xml(QVariantList { row(QStringLiteral("Invalid"), QStringLiteral("UUID-1"), QStringLiteral("1.0"), QStringLiteral("talks(")),
        row(QStringLiteral("Other"), QStringLiteral("UUID-2"), QStringLiteral("1.0"), QStringLiteral("^https://clips\\.example/")),
        row(QStringLiteral("Talks"), QStringLiteral("UUID-3"), QStringLiteral("1.0"), QStringLiteral("talks\\.example/t/")),
        row(QStringLiteral("Later"), QStringLiteral("UUID-4"), QStringLiteral("1.0"), QStringLiteral("example")) }));
    ASSERT_TRUE(reload().ok());
    // Stops the test when there is no result, because the next line dereferences it.
    ASSERT_TRUE(client.entryHandling(link));
    EXPECT_EQ(client.entryHandling(link)->name, QStringLiteral("Talks"));
    // None of the four patterns matches this address, not even the broad last one.
    EXPECT_FALSE(client.entryHandling(QUrl(QStringLiteral("https://nowhere.test/"))));
}
