#include "ZRCore/ZRStandardLocations.h"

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
    return path;
}
