#include "ZRCore/ZRAtomicFile.h"

#include "ZRCore/ZRLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The temporary file takes the target's permissions when it is made, so the target is narrowed
// (or made empty with them) first: the data is never readable by others, not even for a moment.
bool narrowToOwner(const QString& path)
{
    if (QFileInfo::exists(path))
        return QFile::setPermissions(path, ownerOnly);
    QFile placeholder(path);
    return placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
}
} // namespace

bool ZRAtomicFile::write(const QString& path, const QByteArray& data, QString* error, Access access)
{
    // QSaveFile writes to a link's target; a link planted in our folder must not redirect our data.
    if (QFileInfo(path).isSymLink()) {
        ZRLog(QStringLiteral("%1 is a symbolic link; replacing the link instead of writing through it").arg(path));
        if (!QFile::remove(path)) {
            if (error)
                *error = QStringLiteral("Cannot write %1: the symbolic link there cannot be removed").arg(path);
            return false;
        }
    }
    if (access == Access::OwnerOnly && !narrowToOwner(path)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: it cannot be made private").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && (access == Access::Default || file.setPermissions(ownerOnly)) && file.write(data) == data.size()
        && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
}
