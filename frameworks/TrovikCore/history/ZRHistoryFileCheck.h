#pragma once

#include <QString>
#include <optional>

// Before the history is opened: a file that SQLite cannot use (garbage, a damaged database)
// or a symbolic link in its place is set aside with the date, so a new history starts and
// downloads are recorded again instead of failing one by one.
class ZRHistoryFileCheck {
public:
    // Why the file at `path` cannot be used as it is, or nullopt when it can (or is not there).
    static std::optional<QString> problem(const QString& path);
    // Sets the file aside when it has a problem, with its journal files; says so in the log.
    static void setAsideIfUnusable(const QString& path);
};
