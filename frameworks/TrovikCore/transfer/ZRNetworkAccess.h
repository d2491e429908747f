#pragma once

#include <QNetworkProxy>
#include <optional>

class QNetworkAccessManager;

// The engine's one network access manager: cookies, redirects, the user agent and the proxy.
class ZRNetworkAccess {
public:
    static QNetworkAccessManager* manager();
    static QByteArray userAgent();
    // No value: the system's proxy settings.
    static void setProxy(const std::optional<QNetworkProxy>& proxy);
};
