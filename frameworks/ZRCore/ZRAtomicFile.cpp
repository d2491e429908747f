#include "ZRCore/ZRAtomicFile.h"

#include "ZRCore/ZRLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool ZRAtomicFile::write(const QString& path, const QByteArray& data, QString* error)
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
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
}
