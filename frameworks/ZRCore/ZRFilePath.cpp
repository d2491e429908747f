/*
 * Joins by plain concatenation, adding a slash only where the folder does not end in one.
 */
#include "ZRCore/ZRFilePath.h"

namespace ZRFilePath {

QString inFolder(const QString& folder, const QString& fileName)
{
    // Without "./" here, a name such as "/a" would turn into an absolute path.
    if (folder.isEmpty())
        return QStringLiteral("./") + fileName;
    return folder.endsWith(u'/') ? folder + fileName : folder + u'/' + fileName;
}

} // namespace ZRFilePath
