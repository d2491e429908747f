/*
 * Keeps one process-wide table from bundle identifier to path; registering an identifier again
 * replaces its path, and an unknown one reads as nullopt.
 */
#include "ZRCore/ZRLocalizationCenter.h"

ZRLocalizationCenter& ZRLocalizationCenter::shared()
{
    static ZRLocalizationCenter center;
    return center;
}

void ZRLocalizationCenter::registerBundle(const QString& identifier, const QString& path) { m_bundles.insert(identifier, path); }

std::optional<QString> ZRLocalizationCenter::bundlePath(const QString& identifier) const
{
    const auto found = m_bundles.constFind(identifier);
    if (found == m_bundles.constEnd())
        return std::nullopt;
    return *found;
}

// The argument is ignored, so an identifier that was never registered also gets "en".
QString ZRLocalizationCenter::localizationIdentifier(const QString&) const { return QStringLiteral("en"); }
