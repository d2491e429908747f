#include "TrovikCore/transfer/ZRNetworkAccess.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace {
// Owners may answer a cancelled request with a new one; this many rounds of cancelling is plenty.
constexpr int maximumCancelRounds = 16;

QPointer<QNetworkAccessManager>& sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

struct PooledManager {
    QPointer<QNetworkAccessManager> manager;
    QHash<QString, int> connectionsByHost;
};

std::vector<PooledManager>& transferPool()
{
    static std::vector<PooledManager> pool;
    return pool;
}

QString hostKey(const QUrl& url)
{
    return url.scheme().toLower() + QLatin1Char('/') + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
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
    for (PooledManager& pooled : transferPool())
        shutDown(pooled.manager);
    transferPool().clear();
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
    std::vector<QNetworkAccessManager*> managers { manager() };
    for (const PooledManager& pooled : transferPool())
        if (pooled.manager)
            managers.push_back(pooled.manager);
    for (QNetworkAccessManager* network : managers) {
        network->setProxy(proxy ? *proxy : QNetworkProxy(QNetworkProxy::DefaultProxy));
        // Connections made through the old proxy must not be reused.
        network->clearConnectionCache();
    }
}

QNetworkAccessManager* ZRNetworkAccess::acquireTransferManager(const QUrl& url, int connections)
{
    QNetworkAccessManager* shared = manager();
    const QString host = hostKey(url);
    connections = std::clamp(connections, 1, connectionsPerHostAndManager);
    std::vector<PooledManager>& pool = transferPool();
    std::erase_if(pool, [](const PooledManager& pooled) { return !pooled.manager; });
    auto fits = std::find_if(pool.begin(), pool.end(), [&](const PooledManager& pooled) {
        return pooled.connectionsByHost.value(host) + connections <= connectionsPerHostAndManager;
    });
    if (fits == pool.end()) {
        auto* network = new QNetworkAccessManager(QCoreApplication::instance());
        configure(network);
        // One cookie store for the whole engine: the shared manager keeps owning it.
        network->setCookieJar(shared->cookieJar());
        shared->cookieJar()->setParent(shared);
        network->setProxy(shared->proxy());
        pool.push_back({ network, {} });
        fits = pool.end() - 1;
    }
    fits->connectionsByHost[host] += connections;
    return fits->manager;
}

void ZRNetworkAccess::releaseTransferManager(QNetworkAccessManager* network, const QUrl& url, int connections)
{
    const QString host = hostKey(url);
    connections = std::clamp(connections, 1, connectionsPerHostAndManager);
    for (PooledManager& pooled : transferPool()) {
        if (pooled.manager != network)
            continue;
        const int left = pooled.connectionsByHost.value(host) - connections;
        if (left > 0)
            pooled.connectionsByHost[host] = left;
        else
            pooled.connectionsByHost.remove(host);
        return;
    }
}
