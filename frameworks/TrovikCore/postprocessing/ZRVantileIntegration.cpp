/*
 * Locates the conversion program, lists its presets and starts it with one file. Path and folder
 * are looked up anew on each call, with nothing cached here. convertFile() combines
 * applicationPath() and arguments(), and reports only whether the program started, not how the
 * conversion went.
 */
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"

#include "TrovikCore/postprocessing/ZRDesktopApplication.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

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
    // A path that was set is binding: when it names no executable file the program counts as not
    // installed, and no search follows.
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
    // Hidden files are left out, and a folder that does not exist gives an empty list.
    const QFileInfoList files = QDir(presetsFolder()).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files)
        paths.append(file.absoluteFilePath());
    return paths;
}

QString ZRVantileIntegration::presetName(const QString& presetPath) { return QFileInfo(presetPath).completeBaseName(); }

QStringList ZRVantileIntegration::arguments(const QString& filePath, const std::optional<QString>& presetPath)
{
    QStringList arguments;
    // A preset that has since been deleted is dropped and the file goes over without one. Options
    // must come before "--", as in "--preset /p/Fast.json -- /v/clip.mp4".
    if (presetPath && QFileInfo(*presetPath).isFile())
        arguments << QStringLiteral("--preset") << *presetPath;
    // The file name never reads as an option.
    arguments << QStringLiteral("--") << filePath;
    return arguments;
}

bool ZRVantileIntegration::convertFile(const QString& filePath, const std::optional<QString>& presetPath) const
{
    const QString program = applicationPath();
    if (program.isEmpty() || !QFileInfo(filePath).isFile())
        return false;
    ZRLog(QStringLiteral("Handing %1 to the conversion program").arg(QFileInfo(filePath).fileName()));
    // Detached, so the program keeps running when this application quits.
    return QProcess::startDetached(program, arguments(filePath, presetPath));
}
