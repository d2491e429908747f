/*
 * Names a scratch folder after the process ID, so process 4321 gets "instance-4321", and empties
 * it by deleting and recreating it.
 */
#include "ZRTemporaryFolder.h"

#include "ZRCore/ZRStandardLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QString ZRTemporaryFolder::path()
{
    return ZRStandardLocations::temporaryDirectory() + QStringLiteral("/instance-")
        + QString::number(QCoreApplication::applicationPid());
}

void ZRTemporaryFolder::recreate()
{
    remove();
    const QString folder = path();
    QDir().mkpath(folder);
    // Mode 0700, set explicitly because mkpath was given no permissions.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ZRTemporaryFolder::remove() { QDir(path()).removeRecursively(); }
