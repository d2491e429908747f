#include "ZRCore/ZRStandardLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

namespace {
QString ensured(const QString& path, bool privateFolder = false)
{
    QDir().mkpath(path);
    if (privateFolder)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
} // namespace

QString ZRStandardLocations::configurationFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/trovik/trovik.conf");
}

QString ZRStandardLocations::dataDirectory()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/trovik"));
}

QString ZRStandardLocations::cacheDirectory()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/trovik"));
}

QString ZRStandardLocations::temporaryDirectory()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isWritable())
        base = QDir::tempPath() + QStringLiteral("/trovik-") + QString::number(getuid());
    return ensured(base + QStringLiteral("/trovik-tmp"), true);
}

QString ZRStandardLocations::downloadsDirectory()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/Downloads");
    // A fresh account may lack it; downloads must not fail for want of the default folder.
    return ensured(path);
}

QString ZRStandardLocations::resourcesDirectory()
{
    if (const QString configured = qEnvironmentVariable("TROVIK_RESOURCES_DIR"); !configured.isEmpty())
        return configured;
    const QString besideExecutable = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/trovik"));
    if (QFileInfo(besideExecutable).isDir())
        return besideExecutable;
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (folder != userData && QFileInfo(folder + QStringLiteral("/trovik")).isDir())
            return folder + QStringLiteral("/trovik");
    return besideExecutable;
}
