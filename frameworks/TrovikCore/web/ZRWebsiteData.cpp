/*
 * Keeps an in-memory copy of the profile's cookies, counts them per domain and deletes them on
 * request. The copy starts from the cookies given to the constructor and then follows the store's
 * added and removed signals. load() needs a blank page to have loaded before it asks the store for
 * everything, and a timer decides when the answers have ended. Cookie removal has to reach the
 * store, this copy and the engine's network jar alike.
 */
#include "TrovikCore/web/ZRWebsiteData.h"

#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/web/ZRWebProfile.h"

#include <QCoreApplication>
#include <QPointer>

#include <QDir>
#include <QMap>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {
// Lower case, without a leading dot.
QString siteName(const QString& domain)
{
    // Dropping the dots puts ".Example.com" and "example.com" under one name, so both kinds of
    // cookie are counted together.
    QString name = domain.toLower();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name;
}

QString siteOf(const QNetworkCookie& cookie) { return siteName(cookie.domain()); }
} // namespace

ZRWebsiteData::ZRWebsiteData(QWebEngineProfile* profile, const QList<QNetworkCookie>& known, QObject* parent)
    : QObject(parent)
    , m_profile(profile)
    , m_cookies(known)
    , m_settle(new QTimer(this))
{
    // The store reports stored cookies one by one and never says it is done; a short quiet spell ends the list.
    m_settle->setSingleShot(true);
    // Counted from the last cookie, not from the start: with cookies at 100 and 250 ms after
    // load(), the list ends at 550 ms.
    m_settle->setInterval(300);
    connect(m_settle, &QTimer::timeout, this, [this] {
        m_loaded = true;
        emit loaded();
    });
    QWebEngineCookieStore* store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
        // A changed value is reported as an added cookie with the same name, domain and path; the
        // old entry must go first or the cookie would be counted twice.
        m_cookies.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
        m_cookies.append(cookie);
        settleSoon();
        emit changed();
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& cookie) {
        m_cookies.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
        emit changed();
    });
}

ZRWebsiteData& ZRWebsiteData::shared()
{
    // The application object owns the instance, and the QPointer turns null when it is deleted, so
    // no dangling pointer is handed out.
    static QPointer<ZRWebsiteData> data;
    if (!data)
        data = new ZRWebsiteData(ZRWebProfile::shared(), ZRWebProfile::cookies(), QCoreApplication::instance());
    return *data;
}

void ZRWebsiteData::load()
{
    // The profile's cookie store answers only once the browser has loaded a page for the profile;
    // the store keeps working after that page is gone, and no page of ours may outlive the profile.
    if (!m_started) {
        // A call made while the blank page is loading needs no work of its own: the load() run
        // from loadFinished serves it too.
        if (m_starting)
            return;
        m_starting = true;
        auto* starter = new QWebEnginePage(m_profile, this);
        connect(starter, &QWebEnginePage::loadFinished, this, [this, starter] {
            m_started = true;
            // The page is still emitting loadFinished here, so it must not be deleted on the spot.
            starter->deleteLater();
            load();
        });
        starter->load(QUrl(QStringLiteral("about:blank")));
        return;
    }
    m_profile->cookieStore()->loadAllCookies();
    // Started here rather than by the first cookie, so loaded() also comes when the store has
    // nothing to report.
    m_settle->start();
}

// Restarts only a running timer: a cookie that arrives outside a load() changes the records but
// does not announce loaded() again.
void ZRWebsiteData::settleSoon()
{
    if (m_settle->isActive())
        m_settle->start();
}

QList<ZRWebsiteData::Record> ZRWebsiteData::records() const
{
    QMap<QString, int> counts;
    for (const QNetworkCookie& cookie : m_cookies)
        ++counts[siteOf(cookie)];
    QList<Record> records;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        records.append({ it.key(), it.value() });
    return records;
}

bool ZRWebsiteData::cookieBelongsToSite(const QString& cookieDomain, const QString& site)
{
    const QString domain = siteName(cookieDomain);
    const QString name = siteName(site);
    // An empty name would otherwise match cookies without a domain.
    if (name.isEmpty())
        return false;
    return domain == name || domain.endsWith(QLatin1Char('.') + name);
}

void ZRWebsiteData::removeCookies(const QStringList& sites)
{
    const auto belongs = [&sites](const QNetworkCookie& cookie) {
        return std::any_of(sites.cbegin(), sites.cend(), [&](const QString& site) { return cookieBelongsToSite(cookie.domain(), site); });
    };
    // Works on a copy, because the cookieRemoved handler edits m_cookies.
    const QList<QNetworkCookie> cookies = m_cookies;
    for (const QNetworkCookie& cookie : cookies) {
        if (belongs(cookie))
            m_profile->cookieStore()->deleteCookie(cookie);
    }
    // Dropped at once so that records() is right when changed() goes out; the store's later
    // cookieRemoved then finds nothing left to remove.
    m_cookies.removeIf(belongs);
    ZRNetworkAccess::removeCookies(belongs);
    emit changed();
}

void ZRWebsiteData::removeAllCookies()
{
    m_profile->cookieStore()->deleteAllCookies();
    m_cookies.clear();
    ZRNetworkAccess::removeCookies([](const QNetworkCookie&) { return true; });
    emit changed();
}

bool ZRWebsiteData::removeAllStorage(bool pagesAlive)
{
    // An off-the-record profile keeps its storage in memory, so there are no folders to delete.
    if (pagesAlive || m_profile->isOffTheRecord())
        return false;
    const QDir storage(m_profile->persistentStoragePath());
    for (const char* folder : { "Local Storage", "Session Storage", "IndexedDB" })
        QDir(storage.filePath(QString::fromLatin1(folder))).removeRecursively();
    return true;
}
