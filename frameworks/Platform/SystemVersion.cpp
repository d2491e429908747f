/*
 * Reports TROVIK_SYSTEM_VERSION as the system version if it is well formed, and defaultVersion()
 * otherwise. The variable is read again on each query.
 */
#include "Platform/SystemVersion.h"

#include "Platform/PlatformLog.h"

namespace Platform {

QVersionNumber SystemVersion::current()
{
    const QString setting = qEnvironmentVariable("TROVIK_SYSTEM_VERSION").trimmed();
    if (setting.isEmpty())
        return defaultVersion();
    qsizetype end = 0;
    const QVersionNumber parsed = QVersionNumber::fromString(setting, &end);
    // Parsing stops at the first unusable character: "13.2beta" gives 13.2 with end 4 of 8, and is
    // rejected.
    if (parsed.isNull() || end != setting.size()) {
        qCWarning(lcPlatform) << "Ignoring malformed TROVIK_SYSTEM_VERSION" << setting;
        return defaultVersion();
    }
    return parsed;
}

bool SystemVersion::isAtLeast(int major, int minor)
{
    return current() >= QVersionNumber(major, minor);
}

} // namespace Platform
