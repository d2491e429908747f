#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Platform {

// An application as the desktop knows it from its entry file: what it is called and how it is
// started for a file. Entries are read, never run through a shell.
struct DesktopEntry {
    QString path;
    QString name;
    QString iconName;
    QString exec;
    QStringList mimeTypes;

    // The keys of the file's [Desktop Entry] group; empty for a file that is no readable entry.
    static QHash<QString, QString> readGroup(const QString& path);
    // An application entry that is not hidden and whose program is installed; else nothing.
    static std::optional<DesktopEntry> read(const QString& path);
    // A program named by a path or found on PATH, when it is an executable file.
    static std::optional<QString> executable(const QString& program);

    // The installed applications whose entries open `mimeType` (or one of its aliases), by name.
    // The user's entries hide the system's entries of the same file name.
    static QList<DesktopEntry> applicationsFor(const QString& mimeType);
    static QList<DesktopEntry> applicationsForFile(const QString& filePath);

    // The program and its arguments for opening `filePath`, the field codes of Exec filled in.
    std::optional<QStringList> commandFor(const QString& filePath) const;
    // Starts the application on the file, detached; false when it could not start.
    bool open(const QString& filePath) const;
};

} // namespace Platform
