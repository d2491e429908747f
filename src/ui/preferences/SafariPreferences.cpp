/*
 * Keeps a small map of Booleans in memory and mirrors it to a property list. Reads and writes go
 * through defaults(), which loads the file on first use; setValue() changes the map and then
 * writes all of it, and reload() drops it. Key names and fallback values come from info().
 */
#include "SafariPreferences.h"

#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRCore/ZRStandardLocations.h"

#include <optional>

namespace {
struct KeyInfo {
    const char* raw;
    bool defaultValue;
};

KeyInfo info(SafariPreferences::Keys key)
{
    using K = SafariPreferences::Keys;
    switch (key) {
    case K::CloseTabAfterSendingLink: return { "CloseTabAfterSendingLink", false };
    case K::ZRSafariHidePostprocessingContextualMenuOptions: return { "ZRSafariHidePostprocessingContextualMenuOptions", true };
    case K::ZRSafariSendLinksWithoutActivation: return { "ZRSafariSendLinksWithoutActivation", true };
    case K::ZRSafariPassCookiesToTrovik: return { "ZRSafariPassCookiesToTrovik", false };
    }
    return { "", false };
}

// An empty optional means not loaded yet, which differs from a loaded map without entries.
std::optional<QVariantMap>& loaded()
{
    static std::optional<QVariantMap> map;
    return map;
}
} // namespace

QString SafariPreferences::rawValue(Keys key) { return QString::fromLatin1(info(key).raw); }

QString SafariPreferences::defaultsURL()
{
    return ZRStandardLocations::dataDirectory() + QStringLiteral("/SafariExtensionPreferences.plist");
}

QVariantMap& SafariPreferences::defaults()
{
    std::optional<QVariantMap>& map = loaded();
    if (!map) {
        const ZRPropertyList::Result read = ZRPropertyList::readFile(defaultsURL());
        // An unreadable file, or one whose root is no dictionary, counts as empty, so the defaults
        // apply.
        map = read.ok() && read.value.typeId() == QMetaType::QVariantMap ? read.value.toMap() : QVariantMap();
    }
    return *map;
}

bool SafariPreferences::readValue(Keys key)
{
    const QVariant value = defaults().value(rawValue(key));
    // The type is checked strictly: a stored integer 1 or string "true" yields the key's default.
    return value.typeId() == QMetaType::Bool ? value.toBool() : info(key).defaultValue;
}

void SafariPreferences::setValue(Keys key, bool value)
{
    defaults().insert(rawValue(key), value);
    synchronize();
}

void SafariPreferences::synchronize()
{
    QString error;
    if (!ZRPropertyList::writeXMLFile(defaultsURL(), defaults(), &error))
        ZRLog(QStringLiteral("Failed to write Safari Extension defaults: ") + error);
}

// References obtained from defaults() are no longer valid after this.
void SafariPreferences::reload() { loaded().reset(); }
