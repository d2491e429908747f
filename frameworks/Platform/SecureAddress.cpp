/*
 * Accepts https to any host, but http only to this machine. Hosts are matched as text or parsed as
 * literal addresses, without a DNS lookup.
 */
#include "Platform/SecureAddress.h"

#include <QHostAddress>

namespace Platform {

bool isLoopbackHost(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool isSecureOrLoopbackAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

} // namespace Platform
