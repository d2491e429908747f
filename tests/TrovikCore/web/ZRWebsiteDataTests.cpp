/*
 * Checks which cookies count as a site's own and that removing them reaches both the browser
 * profile and the network engine's jar. The tests put cookies into both stores, then read them
 * back through two helpers, one listing the sites known to the shared website data and one asking
 * the jar host by host. The browser store works asynchronously, so its changes are polled for, and
 * the jar is read after such a wait. The stores are shared objects, which is why removing
 * everything comes last.
 */
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "TrovikCore/web/ZRWebsiteData.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {
// The expiry date one day ahead makes this a persistent cookie; without a date it would be a
// session cookie.
QNetworkCookie cookie(const QByteArray& name, const QString& domain)
{
    QNetworkCookie made(name, "1");
    made.setDomain(domain);
    made.setPath(QStringLiteral("/"));
    made.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    return made;
}

QStringList loadedSites()
{
    ZRWebsiteData& data = ZRWebsiteData::shared();
    // Data that is already loaded is read as it stands. Otherwise wait() runs the event loop, so
    // that an asynchronous load can finish within 20 seconds.
    if (!data.isLoaded()) {
        QSignalSpy loaded(&data, &ZRWebsiteData::loaded);
        data.load();
        EXPECT_TRUE(loaded.wait(20000));
    }
    QStringList sites;
    for (const ZRWebsiteData::Record& record : data.records())
        sites << record.name;
    return sites;
}

QStringList engineCookieDomains()
{
    QStringList domains;
    for (const QString& host : { "example.com", "www.example.com", "badexample.com", "other.org" }) {
        for (const QNetworkCookie& stored : ZRNetworkAccess::manager()->cookieJar()->cookiesForUrl(QUrl(QStringLiteral("https://") + host + QLatin1Char('/'))))
            domains << stored.name() + QLatin1Char('@') + host;
    }
    return domains;
}
} // namespace

TEST(ZRWebsiteData, ACookieBelongsToASiteAndItsSubdomainsOnly)
{
    // A match needs the same name or a dot before the site: badexample.com ends in example.com but
    // has no dot there. Case and a leading dot make no difference, the parent com is not part of
    // the site, and an empty site owns nothing.
    const struct {
        const char* domain;
        const char* site;
        bool belongs;
    } cases[] = {
        { "example.com", "example.com", true }, { ".example.com", "example.com", true }, { "www.example.com", "example.com", true },
        { "a.b.Example.COM", "example.com", true }, { "badexample.com", "example.com", false }, { "example.com.evil.org", "example.com", false },
        { "com", "example.com", false }, { "example.com", "", false },
    };
    for (const auto& item : cases)
        EXPECT_EQ(ZRWebsiteData::cookieBelongsToSite(QString::fromLatin1(item.domain), QString::fromLatin1(item.site)), item.belongs)
            << item.domain << " / " << item.site;
}

TEST(ZRWebsiteData, RemovingASitesCookiesKeepsLookalikesInTheBrowserAndTheEngine)
{
    QWebEngineCookieStore* store = ZRWebProfile::shared()->cookieStore();
    // Five cookies give four sites, because example.com and .example.com are listed under one
    // name.
    for (const auto& [name, domain] : { std::pair { "a", "example.com" }, { "b", ".example.com" }, { "c", "www.example.com" },
             { "d", "badexample.com" }, { "e", "other.org" } })
        store->setCookie(cookie(name, QString::fromLatin1(domain)));
    QNetworkCookieJar* jar = ZRNetworkAccess::manager()->cookieJar();
    jar->insertCookie(cookie("engine", QStringLiteral(".example.com")));
    jar->insertCookie(cookie("engine", QStringLiteral("badexample.com")));
    ASSERT_TRUE(QTest::qWaitFor([] { return loadedSites().size() == 4; }, 10000)) << loadedSites().join(QLatin1Char(0x20)).toStdString();
    EXPECT_EQ(loadedSites(), (QStringList { "badexample.com", "example.com", "other.org", "www.example.com" }));

    ZRWebsiteData& data = ZRWebsiteData::shared();
    data.removeCookies({ QStringLiteral("example.com") });
    EXPECT_TRUE(QTest::qWaitFor([] { return loadedSites() == QStringList { "badexample.com", "other.org" }; }, 10000))
        << loadedSites().join(u' ').toStdString();
    // The engine's jar also holds the browser's cookies (mirrored from the profile): the lookalike's and the other site's stay.
    QStringList engineDomains = engineCookieDomains();
    // Sorting frees the comparison from the order in which hosts are asked and the jar returns
    // cookies.
    engineDomains.sort();
    EXPECT_EQ(engineDomains, (QStringList { "d@badexample.com", "e@other.org", "engine@badexample.com" }));

    data.removeAllCookies();
    EXPECT_TRUE(QTest::qWaitFor([] { return loadedSites().isEmpty(); }, 10000));
    EXPECT_TRUE(engineCookieDomains().isEmpty());
}
