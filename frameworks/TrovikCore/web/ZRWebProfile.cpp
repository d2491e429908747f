#include "TrovikCore/web/ZRWebProfile.h"

#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/web/ZRStoredBrowserCookies.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QWebEngineCookieStore>
#include <QPointer>
#include <QWebEngineProfile>
#include <vector>

namespace {
QPointer<QWebEngineProfile>& sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

// The store reports only cookies that change while the profile is up.
QList<QNetworkCookie>& knownCookies()
{
    static QList<QNetworkCookie> cookies;
    return cookies;
}

void forget(const QNetworkCookie& cookie)
{
    knownCookies().removeIf([&cookie](const QNetworkCookie& known) { return known.hasSameIdentifier(cookie); });
}

// The engine's requests carry it, and the website-data manager lists it.
void keep(const QNetworkCookie& cookie)
{
    ZRNetworkAccess::manager()->cookieJar()->insertCookie(cookie);
    forget(cookie);
    knownCookies().append(cookie);
}

QString storagePath() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/WebProfile"); }

std::vector<std::function<void()>>& teardowns()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

// Registered after Qt WebEngine's own clean-up, so it runs before it.
void runTeardowns()
{
    std::vector<std::function<void()>> hooks = std::move(teardowns());
    teardowns().clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        (*it)();
}
} // namespace

void ZRWebProfile::beforeShutdown(std::function<void()> teardown)
{
    shared();
    teardowns().push_back(std::move(teardown));
}

bool ZRWebProfile::exists() { return !sharedProfile().isNull(); }

// Where Chromium keeps a persistent profile's cookies.
QString ZRWebProfile::storedCookiesPath() { return storagePath() + QStringLiteral("/Cookies"); }

void ZRWebProfile::restoreStoredCookies()
{
    const QString path = storedCookiesPath();
    const ZRStoredBrowserCookies::Contents stored = ZRStoredBrowserCookies::read(path);
    if (stored.problem) {
        ZRLog(QStringLiteral("Could not read the browser's stored cookies from %1 (%2); the engine starts without them").arg(path, *stored.problem));
        return;
    }
    for (const QNetworkCookie& cookie : stored.cookies)
        keep(cookie);
    ZRDebugLog::log(QStringLiteral("Restored %1 stored browser cookies; left out %2 expired, %3 encrypted, %4 kept for one site only")
                        .arg(stored.cookies.size())
                        .arg(stored.expired)
                        .arg(stored.encrypted)
                        .arg(stored.partitioned));
}

QList<QNetworkCookie> ZRWebProfile::cookies() { return knownCookies(); }

QWebEngineProfile* ZRWebProfile::shared()
{
    QPointer<QWebEngineProfile>& profile = sharedProfile();
    if (!profile) {
        Q_ASSERT(QCoreApplication::instance());
        profile = new QWebEngineProfile(QString::fromLatin1(storageName), QCoreApplication::instance());
        profile->setPersistentStoragePath(storagePath());
        profile->setCachePath(ZRStandardLocations::cacheDirectory() + QStringLiteral("/WebProfile"));
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        // The engine's requests carry what the user signed in with in the browser. The store reports
        // cookies as they are set or removed; those from earlier runs came in through restoreStoredCookies().
        QWebEngineCookieStore* cookies = profile->cookieStore();
        QObject::connect(cookies, &QWebEngineCookieStore::cookieAdded, profile, &keep);
        QObject::connect(cookies, &QWebEngineCookieStore::cookieRemoved, profile, [](const QNetworkCookie& cookie) {
            ZRNetworkAccess::manager()->cookieJar()->deleteCookie(cookie);
            forget(cookie);
        });
        cookies->loadAllCookies();
        qAddPostRoutine(runTeardowns);
    }
    return profile;
}
