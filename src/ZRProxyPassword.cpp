/*
 * Files a proxy's password under an account name built from user, host and port, apart from the
 * other proxy settings. Saving tries the keyring first and falls back to a map shared by the whole
 * process; reading asks that map first, then the keyring. save must run while the preferences
 * still hold the previous proxy, because that is where it finds the account whose password is
 * outdated.
 */
#include "ZRProxyPassword.h"

#include "Platform/PasswordKeyring.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"

#include <QHash>

namespace {
using Keyring = Platform::PasswordKeyring;

QString account(const ZRDownloadCenter::ProxyConfiguration& proxy)
{
    return QStringLiteral("proxy %1@%2:%3").arg(proxy.username, proxy.host).arg(proxy.port);
}

struct SessionPasswords {
    QHash<QString, QString> byAccount;
    bool keptForSessionOnly = false;
};

SessionPasswords& session()
{
    static SessionPasswords passwords;
    return passwords;
}
} // namespace

void ZRProxyPassword::save(const std::optional<ZRDownloadCenter::ProxyConfiguration>& proxy)
{
    if (const std::optional<ZRDownloadCenter::ProxyConfiguration> previous = ZREnginePreferences::proxy();
        previous && !previous->username.isEmpty() && (!proxy || account(*previous) != account(*proxy))) {
        Keyring::shared().remove(account(*previous));
        session().byAccount.remove(account(*previous));
    }
    session().keptForSessionOnly = false;
    if (!proxy || proxy->username.isEmpty())
        return;
    if (Keyring::shared().write(account(*proxy), proxy->password) == Keyring::Result::Done) {
        session().byAccount.remove(account(*proxy));
        return;
    }
    session().byAccount.insert(account(*proxy), proxy->password);
    session().keptForSessionOnly = true;
}

std::optional<ZRDownloadCenter::ProxyConfiguration> ZRProxyPassword::storedProxy()
{
    std::optional<ZRDownloadCenter::ProxyConfiguration> proxy = ZREnginePreferences::proxy();
    if (!proxy || proxy->username.isEmpty())
        return proxy;
    // The map wins because it gains an entry only after a failed keyring write, when the keyring
    // may still hold an older password for this account.
    if (const auto kept = session().byAccount.constFind(account(*proxy)); kept != session().byAccount.constEnd()) {
        proxy->password = *kept;
        return proxy;
    }
    const auto [result, password] = Keyring::shared().read(account(*proxy));
    // After a failed read the proxy is still returned, with its password as the preferences gave
    // it.
    if (result == Keyring::Result::Done)
        proxy->password = password;
    return proxy;
}

bool ZRProxyPassword::isKeptForThisSessionOnly() { return session().keptForSessionOnly; }

void ZRProxyPassword::applyToEngine()
{
    const std::optional<ZRDownloadCenter::ProxyConfiguration> proxy = storedProxy();
    ZRNetworkAccess::setProxy(proxy && proxy->isValid() ? std::optional<QNetworkProxy>(proxy->networkProxy()) : std::nullopt);
}
