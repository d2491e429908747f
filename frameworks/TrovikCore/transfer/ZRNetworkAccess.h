#pragma once

#include <QNetworkCookie>
#include <QNetworkProxy>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QUrl;

// The engine's one network access manager: cookies, redirects, the user agent and the proxy.
class ZRNetworkAccess {
public:
    static QNetworkAccessManager* manager();
    static QByteArray userAgent();
    // No value: the system's proxy settings.
    static void setProxy(const std::optional<QNetworkProxy>& proxy);
    // Removes the engine's own cookies that `matches` picks; answers how many went.
    static int removeCookies(const std::function<bool(const QNetworkCookie&)>& matches);

    // A manager opens at most this many connections to one host and queues the rest.
    static constexpr int connectionsPerHostAndManager = 6;
    // Transfers take a manager of their own pool, so several downloads from one host each get their
    // connections instead of queueing behind each other. The manager shares the engine's cookies and proxy
    // and stays valid until it is given back.
    static QNetworkAccessManager* acquireTransferManager(const QUrl& url, int connections);
    static void releaseTransferManager(QNetworkAccessManager* manager, const QUrl& url, int connections);
};
