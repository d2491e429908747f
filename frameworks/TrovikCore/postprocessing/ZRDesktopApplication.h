#pragma once

#include <QString>
#include <optional>

// Finds a program the way the desktop knows it: through its desktop entry in the applications
// folders (the user's first, then the system's), else by its name on PATH.
class ZRDesktopApplication {
public:
    // The program's executable, or nothing when it is not installed. An entry that is hidden,
    // is no application, or whose TryExec/Exec names no executable program does not count.
    static std::optional<QString> locate(const QString& desktopEntryName, const QString& executableName);

    // The executable a desktop entry file starts, or nothing (see locate).
    static std::optional<QString> executableOfEntry(const QString& entryPath);
};
