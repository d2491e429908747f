#include "ZRCore/ZRStandardLocations.h"

#include "ZRCore/ZRLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

namespace {
QString ensured(const QString& path, bool privateFolder = false)
{
    QDir().mkpath(path);
    // Never through a link or on someone else's folder: that would open theirs, not make ours private.
    const QFileInfo info(path);
    if (privateFolder && !info.isSymLink() && info.ownerId() == getuid())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
// Ours alone: a real folder (no link to elsewhere) of this user that nobody else may enter.
bool isPrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    return info.isDir() && !info.isSymLink() && info.ownerId() == getuid() && !(info.permissions() & others);
}

// A fresh folder of a name nobody could foresee, made 0700, kept for the rest of the process.
QString fallbackTemporaryDirectory()
{
    static const QString path = [] {
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/trovik-XXXXXX"));
        folder.setAutoRemove(false);
        ZRLog(QStringLiteral("The usual temporary folder is not private; using ") + folder.path());
        return folder.path();
    }();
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
    if (base.isEmpty() || !QFileInfo(base).isWritable()) {
        base = ensured(QDir::tempPath() + QStringLiteral("/trovik-") + QString::number(getuid()), true);
        // In a folder that everyone writes to, the name may have been taken by someone else first.
        if (!isPrivateFolder(base))
            return fallbackTemporaryDirectory();
    }
    const QString folder = ensured(base + QStringLiteral("/trovik-tmp"), true);
    return isPrivateFolder(folder) ? folder : fallbackTemporaryDirectory();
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
