#pragma once

#include <QHash>
#include <QString>
#include <optional>

// Where each component's localised resources live, by identifier. Texts are looked up
// through Localized(); only English ships, so every bundle runs in "en".
// Registration happens at launch on the GUI thread.
class ZRLocalizationCenter {
public:
    static ZRLocalizationCenter& shared();

    void registerBundle(const QString& identifier, const QString& path);
    std::optional<QString> bundlePath(const QString& identifier) const;
    // The identifier of the localisation a registered bundle's texts are shown in.
    QString localizationIdentifier(const QString& bundleIdentifier) const;

private:
    QHash<QString, QString> m_bundles;
};
