/*
 * Turns a program's name into the path of its executable, or nothing. locate() passes the first
 * matching desktop entry to executableOfEntry(), which takes the program from its command line.
 */
#include "TrovikCore/postprocessing/ZRDesktopApplication.h"

#include "Platform/DesktopEntry.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

std::optional<QString> ZRDesktopApplication::executableOfEntry(const QString& entryPath)
{
    const std::optional<Platform::DesktopEntry> entry = Platform::DesktopEntry::read(entryPath);
    if (!entry)
        return std::nullopt;
    // A command such as "sorvanta --open" gives "sorvanta"; an empty one gives an empty name.
    return Platform::DesktopEntry::executable(QProcess::splitCommand(entry->exec).value(0));
}

std::optional<QString> ZRDesktopApplication::locate(const QString& desktopEntryName, const QString& executableName)
{
    const QString fileName = desktopEntryName + QStringLiteral(".desktop");
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString path = folder + QLatin1Char('/') + fileName;
        // The first entry of that name decides, as it does for the desktop.
        if (QFileInfo::exists(path))
            return executableOfEntry(path);
    }
    // Reached only when no folder has the entry; an unusable entry does not fall back to this
    // name.
    return Platform::DesktopEntry::executable(executableName);
}
