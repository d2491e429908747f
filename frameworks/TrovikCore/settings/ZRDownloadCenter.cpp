/*
 * Turns the proxy settings into a Qt proxy, a one-line summary and a JSON record, and reads that
 * record back. The JSON carries no password, so a configuration from fromJson() has an empty one
 * until the caller fills it in.
 */
#include "TrovikCore/settings/ZRDownloadCenter.h"

namespace ZRDownloadCenter {

QNetworkProxy ProxyConfiguration::networkProxy() const
{
    // The cast keeps the port intact only up to 65535; isValid() rejects anything larger.
    QNetworkProxy proxy(type == Type::SOCKS5 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, host,
        static_cast<quint16>(port), username, password);
    return proxy;
}

QString ProxyConfiguration::description() const
{
    const QString scheme = type == Type::SOCKS5 ? QStringLiteral("socks5") : QStringLiteral("http");
    const QString user = username.isEmpty() ? QString() : username + QLatin1Char('@');
    return QStringLiteral("%1://%2%3:%4").arg(scheme, user, host).arg(port);
}

QJsonObject ProxyConfiguration::toJson() const
{
    return { { QStringLiteral("type"), int(type) }, { QStringLiteral("host"), host }, { QStringLiteral("port"), port },
        { QStringLiteral("username"), username } };
}

std::optional<ProxyConfiguration> ProxyConfiguration::fromJson(const QJsonObject& object)
{
    // The default of -1 makes a missing type fail; 0 would read as HTTP.
    const int type = object.value(QStringLiteral("type")).toInt(-1);
    if ((type != int(Type::HTTP) && type != int(Type::SOCKS5)) || !object.value(QStringLiteral("host")).isString())
        return std::nullopt;
    ProxyConfiguration configuration;
    configuration.type = static_cast<Type>(type);
    configuration.host = object.value(QStringLiteral("host")).toString();
    // A missing port becomes 0, which isValid() rejects.
    configuration.port = object.value(QStringLiteral("port")).toInt();
    configuration.username = object.value(QStringLiteral("username")).toString();
    return configuration;
}

} // namespace ZRDownloadCenter
