#include "TrovikCore/web/ZRWebProfile.h"

#include "ZRCore/ZRStandardLocations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>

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
    }
    return profile;
}
