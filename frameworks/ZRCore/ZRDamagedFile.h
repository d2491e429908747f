#pragma once

#include <QString>
#include <optional>

// A state file that cannot be used is renamed with the date beside where it was, so it is
// neither lost nor read again, and a fresh one can take its place.
class ZRDamagedFile {
public:
    // The new name, or nullopt when the file could not be moved. A link is moved as the link.
    static std::optional<QString> setAside(const QString& path);
};
