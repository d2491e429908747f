#pragma once

#include <QString>

// Paths of files inside a folder.
namespace ZRFilePath {
// `folder` + "/" + `fileName`. Unlike QDir::filePath, a name that starts with ":" (which Qt
// would read as a resource path) or "/" still names a file inside the folder.
QString inFolder(const QString& folder, const QString& fileName);
} // namespace ZRFilePath
