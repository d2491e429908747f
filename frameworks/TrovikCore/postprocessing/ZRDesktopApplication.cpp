#include "TrovikCore/postprocessing/ZRDesktopApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Entries are small; a larger file is no entry of ours to read.
constexpr qint64 maximumEntrySize = 64 * 1024;

QHash<QString, QString> desktopEntryGroup(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > maximumEntrySize || !file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

std::optional<QString> executable(const QString& program)
{
    if (program.isEmpty())
        return std::nullopt;
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        if (file.isAbsolute() && file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}
} // namespace

std::optional<QString> ZRDesktopApplication::executableOfEntry(const QString& entryPath)
{
    const QHash<QString, QString> entry = desktopEntryGroup(entryPath);
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application") || entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    if (entry.contains(QStringLiteral("TryExec")) && !executable(entry.value(QStringLiteral("TryExec"))))
        return std::nullopt;
    return executable(QProcess::splitCommand(entry.value(QStringLiteral("Exec"))).value(0));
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
    return executable(executableName);
}
