// The community registry's browser over a loopback registry: rows and their installed state,
// search, install and uninstall, and a picture of it with rows.
#include "LoopbackHttpServer.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "ZRCore/ZRPropertyList.h"
#include "ui/preferences/custom_integrations/CustomIntegrationOnlineRegistryBrowserViewController.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Browser = CustomIntegrationOnlineRegistryBrowserViewController;

// Builds one registry entry. The file name is the lower-case identifier, UUID-CLIPS giving
// uuid-clips.tkci, and must match the path that serveIntegrationFile() serves.
QVariantMap row(const char* name, const char* host, const char* comment, const char* uuid)
{
    return { { "name", name }, { "host", host }, { "sampleLink", QStringLiteral("https://%1/watch/1").arg(host) },
        { "comment", comment }, { "integrationFileName", QString::fromUtf8(uuid).toLower() + QStringLiteral(".tkci") },
        { "integrationUUID", uuid }, { "lastUpdateDateString", "2024-02-01" },
        { "supportedURLRegex", QStringLiteral("^https?://%1/").arg(host) }, { "version", "1.10.0" } };
}

class RegistryBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server must listen first, because the address stored next contains its port.
        ASSERT_TRUE(server.listen());
        CustomIntegrationsOnlineRegistry::baseURLPreference.set(server.url(QStringLiteral("/repo/")).toString());
        const QVariantList rows { row("Clips", "clips.example", "Short clips from a video site", "UUID-CLIPS"),
            row("Talks", "talks.example", "Recorded lectures", "UUID-TALKS"),
            row("Radio Archive", "radio.example", "Old broadcasts", "UUID-RADIO") };
        server.serveBytes(QStringLiteral("/repo/refs/heads/main/registry.plist"), ZRPropertyList::xmlData(rows).value());
        // Puts Talks into the local store, so one of the three rows starts out installed. Only the
        // identifier is set, so that is what the installed state is judged by.
        auto talks = std::make_unique<CustomIntegration>();
        talks->setIdentifier(QStringLiteral("UUID-TALKS"));
        store.importIntegration(std::move(talks));
    }
    void TearDown() override { CustomIntegrationsOnlineRegistry::baseURLPreference.set(QString()); }

    std::unique_ptr<Browser> openBrowser()
    {
        auto browser = std::make_unique<Browser>(nullptr, client, store);
        // Making the browser starts the load. An alert ends the wait as well, so a failed load
        // does not use up the full ten seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser->tableView()->model()->rowCount() > 0 || !alerts.asked().isEmpty(); }, 10000));
        return browser;
    }

    QStringList shownNames(const Browser& browser) const
    {
        QStringList names;
        const QAbstractItemModel* model = browser.tableView()->model();
        for (int index = 0; index < model->rowCount(); ++index)
            names.append(model->index(index, 0).data().toString());
        return names;
    }

    // The row counts within what the table shows now, so after a search 0 is the first match and
    // not the first entry of the registry.
    void select(Browser& browser, int row)
    {
        browser.tableView()->selectRow(row);
    }

    void serveIntegrationFile(const QString& uuid)
    {
        CustomIntegration integration;
        integration.setIdentifier(uuid);
        integration.setName(QStringLiteral("Clips"));
        // Integration files sit under main/ and the index under refs/heads/main/, both below the
        // base address.
        server.serveBytes(QStringLiteral("/repo/main/") + uuid.toLower() + QStringLiteral(".tkci"),
            ZRPropertyList::xmlData(integration.dictionaryRepresentation()).value());
    }

    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    LoopbackHttpServer server;
    // Declared before the client, which refers to it: members are built in this order and
    // destroyed in reverse.
    CustomIntegrationRegistry store { TestEnvironment::current().root() + QStringLiteral("/browser/custom-integrations.plist") };
    CustomIntegrationsOnlineRegistry client { store };
};
} // namespace

TEST_F(RegistryBrowser, TheTextsFollowTheInstalledState)
{
    EXPECT_EQ(Browser::installedStatusText(true), QStringLiteral("Installed."));
    EXPECT_EQ(Browser::installedStatusText(false), QStringLiteral("Not installed."));
    EXPECT_EQ(Browser::installButtonTitle(true), QStringLiteral("Uninstall..."));
    EXPECT_EQ(Browser::installButtonTitle(false), QStringLiteral("Install..."));
}

TEST_F(RegistryBrowser, ListsTheRowsAndSelectsTheOneAHostAskedForOnceLoaded)
{
    // Made directly, since openBrowser() would wait until the rows are there and the request below
    // has to come before that.
    auto browser = std::make_unique<Browser>(nullptr, client, store);
    // Set just after opening: the load is not done yet, and the row is still selected.
    browser->setSelectEntryAfterRefresh(CustomIntegrationsOnlineRegistry::decodeIndex(
        ZRPropertyList::xmlData(QVariantList { row("Talks", "talks.example", "", "UUID-TALKS") }).value()).entries.at(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->tableView()->model()->rowCount() == 3; }, 10000));
    EXPECT_EQ(shownNames(*browser), (QStringList { "Clips", "Talks", "Radio Archive" }));
    const QModelIndexList selected = browser->tableView()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // The entry asked for has an empty description and the served row has one, so the two are not
    // matched by comparing whole entries.
    EXPECT_EQ(selected.constFirst().data().toString(), QStringLiteral("Talks"));
    EXPECT_EQ(browser->installButton()->text(), QStringLiteral("Uninstall..."));

    select(*browser, 0);
    EXPECT_EQ(browser->installButton()->text(), QStringLiteral("Install..."));
}

TEST_F(RegistryBrowser, SearchLooksAtNameSiteAndDescriptionInAnyCase)
{
    auto browser = openBrowser();
    // The cases run one after another on the same browser, so each search has to replace the
    // filter of the one before.
    const struct {
        const char* text;
        QStringList names;
    } cases[] = {
        { "TALKS.EXAMPLE", { "Talks" } },
        { "broadcasts", { "Radio Archive" } },
        { "1.10", {} }, // the version is not searched
        { " ", { "Clips", "Talks", "Radio Archive" } }, // every row has a space in its description
        { "clips", { "Clips" } },
    };
    for (const auto& entry : cases) {
        browser->search(QString::fromUtf8(entry.text));
        EXPECT_EQ(shownNames(*browser), entry.names) << entry.text;
    }
    // The last case left only Clips on show, so row 0 is Clips. Once the search is cleared, the
    // selected row is 1, which is Talks.
    select(*browser, 0);
    browser->search(QString());
    EXPECT_EQ(shownNames(*browser).size(), 3);
    // Clearing the search moves the selection on to the next row.
    EXPECT_EQ(browser->tableView()->selectionModel()->selectedRows().constFirst().row(), 1);
}

TEST_F(RegistryBrowser, InstallingLocksTheSheetUntilItEndsThenUninstallRemovesAtOnce)
{
    auto browser = openBrowser();
    serveIntegrationFile(QStringLiteral("UUID-CLIPS"));
    QSignalSpy changed(browser.get(), &Browser::integrationsChanged);
    select(*browser, 0);
    // Returns while the download is still running. No events are processed before the next three
    // checks, so they see the sheet locked.
    browser->install();
    EXPECT_FALSE(browser->tableView()->isEnabled());
    EXPECT_FALSE(browser->installButton()->isEnabled());
    EXPECT_FALSE(browser->findChild<QLineEdit*>()->isEnabled());
    // The table is enabled again when the installation ends, whether it worked or not, which makes
    // it the signal to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->tableView()->isEnabled(); }, 10000));
    EXPECT_TRUE(browser->installButton()->isEnabled());
    ASSERT_NE(store.integration(QStringLiteral("UUID-CLIPS")), nullptr);
    EXPECT_EQ(browser->installButton()->text(), QStringLiteral("Uninstall..."));
    EXPECT_EQ(changed.count(), 1);

    // The same call removes the integration when the selected row is installed. It is done on
    // return, so nothing has to be waited for.
    browser->install();
    EXPECT_EQ(store.integration(QStringLiteral("UUID-CLIPS")), nullptr);
    EXPECT_EQ(browser->installButton()->text(), QStringLiteral("Install..."));
    EXPECT_EQ(changed.count(), 2);
    // Uninstalling asks for no confirmation, although the button's title ends in dots.
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(RegistryBrowser, AFailedInstallSaysWhyAndLeavesTheRowNotInstalled)
{
    auto browser = openBrowser();
    select(*browser, 2); // no file is served for it
    browser->install();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->tableView()->isEnabled(); }, 10000));
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("The integration could not be installed."));
    EXPECT_EQ(browser->installButton()->text(), QStringLiteral("Install..."));
    EXPECT_EQ(store.integration(QStringLiteral("UUID-RADIO")), nullptr);
}

TEST_F(RegistryBrowser, AFailedLoadSaysWhyAndClosesTheSheet)
{
    // The fixture serves the index for all tests, so its route is taken away before the browser is
    // made and starts loading.
    server.removeRoute(QStringLiteral("/repo/refs/heads/main/registry.plist"));
    Browser browser(nullptr, client, store);
    QSignalSpy finished(&browser, &QDialog::finished);
    browser.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.asked().isEmpty(); }, 10000));
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("The online registry could not be loaded."));
    // Checked as soon as the alert is seen, so the sheet has to close in the same turn of the
    // event loop.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(browser.isVisible());
}

TEST_F(RegistryBrowser, Picture)
{
    auto browser = openBrowser();
    // Talks is installed, so the picture shows a selected row with the uninstall button.
    select(*browser, 1);
    browser->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
    // Gives outstanding layout and paint events time to finish before the window is grabbed.
    QTest::qWait(100);
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    // Saving an image does not create folders, so the output folder is made first. The test checks
    // only that the picture was written, not how it looks.
    QDir().mkpath(folder);
    EXPECT_TRUE(browser->grab().toImage().save(folder + QStringLiteral("/registry-browser.png"), "PNG"));
}
