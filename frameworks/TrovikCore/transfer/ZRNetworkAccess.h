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
};
