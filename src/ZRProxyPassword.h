#pragma once

#include "TrovikCore/settings/ZRDownloadCenter.h"

#include <optional>

// The proxy's password lives in the desktop keyring, never in the settings file. Where no keyring
// answers it is kept in this process only, so the proxy still works until Trovik quits.
class ZRProxyPassword {
public:
    // Puts the configuration's password in the keyring (or in memory) and removes the old one.
    static void save(const std::optional<ZRDownloadCenter::ProxyConfiguration>& proxy);
    // The stored configuration with its password filled in.
    static std::optional<ZRDownloadCenter::ProxyConfiguration> storedProxy();
    // True when the last password could not reach the keyring.
    static bool isKeptForThisSessionOnly();
    // Hands the stored proxy, with its password, to the engine's connections from the next request on.
    static void applyToEngine();
};
