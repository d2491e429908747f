#pragma once

#include <QJsonObject>
#include <QNetworkProxy>
#include <QString>
#include <optional>

namespace ZRDownloadCenter {

// The proxy the engine's connections go through, as the Proxy Server settings hold it.
struct ProxyConfiguration {
    enum class Type : quint8 { HTTP = 0, SOCKS5 = 1 };

    Type type = Type::HTTP;
    QString host;
    int port = 0;
    QString username;
    // Never encoded: the settings file holds no secret. The password lives in the desktop
    // keyring and is filled in from there by whoever loads the configuration for use.
    QString password;

    bool isValid() const { return !host.isEmpty() && port > 0 && port < 65536; }
    QNetworkProxy networkProxy() const;
    // For the settings summary; leaves the password out.
    QString description() const;

    QJsonObject toJson() const;
    static std::optional<ProxyConfiguration> fromJson(const QJsonObject& object);

    friend bool operator==(const ProxyConfiguration&, const ProxyConfiguration&) = default;
};

} // namespace ZRDownloadCenter
