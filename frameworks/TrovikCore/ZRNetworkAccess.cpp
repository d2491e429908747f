/*
 * Provides one network manager for the process, so its callers share cookies, connections and the
 * proxy. It is created on first use as a child of the application object, and a proxy change
 * applies to that same manager.
 */
#include "ZRNetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QPointer>

namespace {
QPointer<QNetworkAccessManager>& sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}
} // namespace

QNetworkAccessManager* ZRNetworkAccess::manager()
{
    QPointer<QNetworkAccessManager>& manager = sharedManager();
    // The QPointer turns null when the application deletes the manager, so a later call makes a
    // new one instead of returning a dangling pointer.
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        manager->setCookieJar(new QNetworkCookieJar(manager));
        manager->setStrictTransportSecurityEnabled(true);
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }
    return manager;
}

QByteArray ZRNetworkAccess::userAgent()
{
    const QString version = QCoreApplication::applicationVersion();
    return "Mozilla/5.0 (X11; Linux x86_64) Trovik/" + (version.isEmpty() ? QByteArray("1.0") : version.toLatin1());
}

void ZRNetworkAccess::setProxy(const std::optional<QNetworkProxy>& proxy)
{
    QNetworkAccessManager* network = manager();
    if (proxy) {
        network->setProxy(*proxy);
    } else {
        // DefaultProxy makes the manager follow the application-wide setting, which is the
        // system's configuration here.
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        network->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    }
    // Connections made through the old proxy must not be reused.
    network->clearConnectionCache();
}
