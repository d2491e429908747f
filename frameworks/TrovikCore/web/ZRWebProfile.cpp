#include "TrovikCore/web/ZRWebProfile.h"

#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QWebEngineCookieStore>
#include <QPointer>
#include <QWebEngineProfile>
#include <vector>

namespace {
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

QWebEngineProfile* ZRWebProfile::shared()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        Q_ASSERT(QCoreApplication::instance());
        profile = new QWebEngineProfile(QString::fromLatin1(storageName), QCoreApplication::instance());
        profile->setPersistentStoragePath(ZRStandardLocations::dataDirectory() + QStringLiteral("/WebProfile"));
        profile->setCachePath(ZRStandardLocations::cacheDirectory() + QStringLiteral("/WebProfile"));
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        // The engine's requests carry what the user signed in with in the browser.
        QWebEngineCookieStore* cookies = profile->cookieStore();
        QObject::connect(cookies, &QWebEngineCookieStore::cookieAdded, profile, [](const QNetworkCookie& cookie) {
            ZRNetworkAccess::manager()->cookieJar()->insertCookie(cookie);
        });
        QObject::connect(cookies, &QWebEngineCookieStore::cookieRemoved, profile, [](const QNetworkCookie& cookie) {
            ZRNetworkAccess::manager()->cookieJar()->deleteCookie(cookie);
        });
        cookies->loadAllCookies();
        qAddPostRoutine(runTeardowns);
    }
    return profile;
}
