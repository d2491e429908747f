#include "ZRCore/ZRDamagedFile.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>

std::optional<QString> ZRDamagedFile::setAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // rename(2) moves a link itself, also one that points nowhere; QFile::rename refuses those.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return std::nullopt;
    return aside;
}
