/*
 * Exercises the website data manager against the cookie store of the shared web profile. The
 * fixture plants ten cookies, one for each test site, and openManager() hands out a manager that
 * has seen them all. The tests then search, select and trigger menu items, and wait for the list
 * to settle, because loading and removal finish later. Alerts are answered by a script set before
 * the item is triggered.
 */
#include "ScriptedAlertPresenter.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "ui/preferences/WebSiteDataManagementViewController.h"
#include "ui/preferences/ZRGeneralPreferencesViewController.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {
using Manager = WebSiteDataManagementViewController;

// Entries 3 and 7 are renamed to cafe sites, so the list is not in sorted order and a search for
// "cafe" has exactly two results. There is no site-3 or site-7.
QStringList tenSites()
{
    QStringList sites;
    for (int i = 0; i < 10; ++i)
        sites << QStringLiteral("site-%1.test").arg(i);
    sites[3] = QStringLiteral("cafe-one.test");
    sites[7] = QStringLiteral("cafe-two.test");
    return sites;
}

class WebsiteDataManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts = &ScriptedAlertPresenter::install();
        QWebEngineCookieStore* store = ZRWebProfile::shared()->cookieStore();
        // The profile outlives a single test, so cookies left by the previous one go first.
        store->deleteAllCookies();
        for (const QString& site : tenSites()) {
            QNetworkCookie cookie("visit", "1");
            cookie.setDomain(site);
            cookie.setPath(QStringLiteral("/"));
            // An expiry date makes this a persistent cookie instead of a session cookie.
            cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
            store->setCookie(cookie);
        }
    }
    // A manager that has loaded all ten sites.
    std::unique_ptr<Manager> openManager()
    {
        // Cookies are stored asynchronously, so a manager made too early may load fewer than ten.
        // Each attempt therefore builds a new manager and gives it up to 5 seconds to load, within
        // 20 seconds overall. If time runs out the expectation fails, but the last manager is
        // still returned.
        std::unique_ptr<Manager> manager;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            manager = std::make_unique<Manager>();
            return QTest::qWaitFor([&] { return !manager->isLoading(); }, 5000) && manager->shownSites().size() == 10;
        }, 20000));
        return manager;
    }
    QStringList visibleItems(Manager& manager)
    {
        QStringList titles;
        for (QAction* item : manager.removalOptionsMenu()->actions())
            if (!item->isSeparator() && item->isVisible())
                titles << item->text();
        return titles;
    }
    // Finds hidden items too. A title that matches nothing records a failure and gives null.
    QAction* item(Manager& manager, const QString& title)
    {
        for (QAction* candidate : manager.removalOptionsMenu()->actions())
            if (candidate->text() == title)
                return candidate;
        ADD_FAILURE() << title.toStdString();
        return nullptr;
    }
    ScriptedAlertPresenter* alerts = nullptr;
};
} // namespace

TEST(WebsiteDataSearch, FoldsCaseAndAccents)
{
    // The accented letters are UTF-8 bytes in hex escapes. Such an escape takes in every hex digit
    // that follows, so a letter from a to f straight after one would need the string split; the X
    // and n here end it.
    const struct {
        const char* text;
        const char* folded;
    } cases[] = { { "Caf\xc3\xa9", "cafe" }, { "\xc3\x89XAMPLE.com", "example.com" }, { "m\xc3\xbcnchen", "munchen" }, { "plain", "plain" } };
    for (const auto& item : cases)
        EXPECT_EQ(Manager::folded(QString::fromUtf8(item.text)), QString::fromUtf8(item.folded)) << item.text;
}

TEST_F(WebsiteDataManager, ListsTheSitesSortedAndSearchIgnoresCaseAndAccents)
{
    std::unique_ptr<Manager> manager = openManager();
    ASSERT_TRUE(manager);
    QStringList sorted = tenSites();
    sorted.sort();
    EXPECT_EQ(manager->shownSites(), sorted);
    manager->search(QStringLiteral("CAF\u00c9"));
    EXPECT_EQ(manager->shownSites(), (QStringList { QStringLiteral("cafe-one.test"), QStringLiteral("cafe-two.test") }));
    manager->search(QString());
    EXPECT_EQ(manager->shownSites().size(), 10);
}

TEST_F(WebsiteDataManager, RemovingAllAsksFirstAndThenRemovesEverySiteWhateverTheSearchShows)
{
    std::unique_ptr<Manager> manager = openManager();
    ASSERT_TRUE(manager);
    manager->search(QStringLiteral("cafe"));
    ASSERT_EQ(manager->shownSites().size(), 2);

    // Cancel comes first in this alert, so the first button is the harmless answer here.
    alerts->answer(ZRAlertFirstButtonReturn);
    item(*manager, QStringLiteral("Remove All Cookies..."))->trigger();
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Do you really want to remove these items?"));
    EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { QStringLiteral("Cancel"), QStringLiteral("Remove") }));
    EXPECT_FALSE(manager->relaunchLabel()->isVisibleTo(manager.get())) << "Cancel removes nothing";
    // Leaves time for an unwanted removal to show itself.
    QTest::qWait(300);
    EXPECT_EQ(manager->shownSites().size(), 2);

    alerts->answer(ZRAlertSecondButtonReturn);
    item(*manager, QStringLiteral("Remove All Cookies..."))->trigger();
    // Clears the search, as otherwise an empty list would only prove that the two cafe sites are
    // gone.
    manager->search(QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->isLoading() && manager->shownSites().isEmpty(); }, 10000))
        << manager->shownSites().join(u' ').toStdString();
    EXPECT_TRUE(manager->relaunchLabel()->isVisibleTo(manager.get()));
}

TEST_F(WebsiteDataManager, TheSelectedSitesItemShowsOnlyWithASelectionAndRemovesWithoutAsking)
{
    std::unique_ptr<Manager> manager = openManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(visibleItems(*manager), (QStringList { QStringLiteral("Remove All Cookies..."), QStringLiteral("Remove All Website Data...") }));
    // The selection reveals the third item, which was in the menu but hidden.
    manager->selectSites({ QStringLiteral("site-1.test"), QStringLiteral("site-2.test") });
    EXPECT_EQ(visibleItems(*manager).size(), 3);

    item(*manager, QStringLiteral("Remove Cookies of Selected Websites"))->trigger();
    EXPECT_TRUE(alerts->asked().isEmpty());
    // Ten sites less the two selected. The unselected site-0 must survive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->isLoading() && manager->shownSites().size() == 8; }, 10000));
    EXPECT_FALSE(manager->shownSites().contains(QStringLiteral("site-1.test")));
    EXPECT_TRUE(manager->shownSites().contains(QStringLiteral("site-0.test")));
}

TEST_F(WebsiteDataManager, TheGeneralPanesClearCookiesOpensTheManagerOnItsWindow)
{
    ZRGeneralPreferencesViewController pane;
    pane.show();
    pane.findChild<QPushButton*>(QStringLiteral("clearCookiesButton"))->click();
    // Finding the manager among the pane's children shows that it was opened as part of that
    // window.
    EXPECT_NE(pane.findChild<Manager*>(), nullptr);
}

TEST_F(WebsiteDataManager, RendersToAPicture)
{
    std::unique_ptr<Manager> manager = openManager();
    ASSERT_TRUE(manager);
    manager->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.get()));
    QTest::qWait(50);
    // QImage does not create directories, so test-output must already exist for the save to
    // succeed.
    EXPECT_TRUE(manager->grab().toImage().save(QStringLiteral(TROVIK_BINARY_DIR "/test-output/website-data.png"), "PNG"));
}
