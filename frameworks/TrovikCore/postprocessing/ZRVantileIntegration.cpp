#include "TrovikCore/postprocessing/ZRVantileIntegration.h"

#include "TrovikCore/postprocessing/ZRDesktopApplication.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDir>
#include <QFileInfo>

namespace {
const ZRPreference<std::optional<QString>> presetsFolderPreference { "vantilePresetsFolder", std::nullopt };
}

ZRVantileIntegration& ZRVantileIntegration::shared()
{
    static ZRVantileIntegration integration;
    return integration;
}

QString ZRVantileIntegration::applicationPath() const
{
    const std::optional<QString> path = ZREnginePreferences::vantileApplicationPath.get();
    if (!path || path->isEmpty())
        return ZRDesktopApplication::locate(QStringLiteral("vantile"), QStringLiteral("vantile")).value_or(QString());
    const QFileInfo program(*path);
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

bool ZRVantileIntegration::isAvailable() const { return !applicationPath().isEmpty(); }

QString ZRVantileIntegration::presetsFolder() const
{
    return presetsFolderPreference.get().value_or(ZRStandardLocations::dataDirectory() + QStringLiteral("/Vantile Presets"));
}

QStringList ZRVantileIntegration::presets() const
{
    if (!isAvailable())
        return {};
    QStringList paths;
    const QFileInfoList files = QDir(presetsFolder()).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files)
        paths.append(file.absoluteFilePath());
    return paths;
}
