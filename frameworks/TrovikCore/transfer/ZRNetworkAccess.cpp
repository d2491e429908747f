#include "TrovikCore/transfer/ZRNetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace {
// Owners may answer a cancelled request with a new one; this many rounds of cancelling is plenty.
constexpr int maximumCancelRounds = 16;

QPointer<QNetworkAccessManager>& sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

void configure(QNetworkAccessManager* manager)
{
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    manager->setStrictTransportSecurityEnabled(true);
}

QList<QPointer<QNetworkReply>> repliesOf(QNetworkAccessManager* manager)
{
    const QList<QNetworkReply*> children = manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    return QList<QPointer<QNetworkReply>>(children.cbegin(), children.cend());
}

// Runs while the application object is still whole. The manager's network thread must be gone by
// then: left to the application's own teardown, it can deliver an event into an application that
// no longer exists, which crashes the process on its way out.
void shutDown(QNetworkAccessManager* manager)
{
    if (!manager)
        return;
    // Owners hear of their requests ending while everything they rely on still exists.
    for (int round = 0; round < maximumCancelRounds; ++round) {
        bool cancelled = false;
        for (const QPointer<QNetworkReply>& reply : repliesOf(manager)) {
            if (reply && !reply->isFinished()) {
                reply->abort();
                cancelled = true;
            }
        }
        if (!cancelled)
            break;
    }
    // The manager deletes its replies with it, and an owner may still hold one it has not let go of.
    for (const QPointer<QNetworkReply>& reply : repliesOf(manager))
        if (reply)
            reply->setParent(nullptr);
    delete manager;
}

void shutDownAll()
{
    shutDown(sharedManager());
}
// The engine's cookies, which the website-data manager cleans by site.
class EngineCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::setAllCookies;
};
} // namespace

QNetworkAccessManager* ZRNetworkAccess::manager()
{
    QPointer<QNetworkAccessManager>& manager = sharedManager();
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        configure(manager);
        manager->setCookieJar(new EngineCookieJar(manager));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        static const bool shutDownRegistered = [] {
            qAddPostRoutine(&shutDownAll);
            return true;
        }();
        Q_UNUSED(shutDownRegistered);
    }
    return manager;
}

int ZRNetworkAccess::removeCookies(const std::function<bool(const QNetworkCookie&)>& matches)
{
    auto* jar = dynamic_cast<EngineCookieJar*>(manager()->cookieJar());
    if (!jar)
        return 0;
    QList<QNetworkCookie> kept = jar->allCookies();
    const qsizetype before = kept.size();
    kept.removeIf(matches);
    jar->setAllCookies(kept);
    return int(before - kept.size());
}

QByteArray ZRNetworkAccess::userAgent()
{
    const QString version = QCoreApplication::applicationVersion();
    return "Mozilla/5.0 (X11; Linux x86_64) Trovik/" + (version.isEmpty() ? QByteArray("1.0") : version.toLatin1());
}

void ZRNetworkAccess::setProxy(const std::optional<QNetworkProxy>& proxy)
{
    if (!proxy)
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager* network = manager();
    network->setProxy(proxy ? *proxy : QNetworkProxy(QNetworkProxy::DefaultProxy));
    // Connections made through the old proxy must not be reused.
    network->clearConnectionCache();
}
