/*
 * Unpacks a zip archive through libarchive into an empty folder, all or nothing. unpack() prepares
 * the folder and opens the reader, unpackEntries() checks each header in turn, and writeEntry()
 * copies a file's data while drawing on one byte budget shared by the whole archive. Failures
 * travel up as text, and unpack() alone clears away what was written.
 */
#include "ExtensionArchiveUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace {
using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;

// libarchive may have no message for a failure, in which case a general one stands in.
QString archiveError(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("The archive is damaged.");
}

std::optional<QString> writeEntry(archive* reader, const QString& target, qint64& budget)
{
    QFile file(target);
    // NewOnly makes the open fail if the file exists, so an archive that names the same file twice
    // is refused instead of overwriting the first copy.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QStringLiteral("Could not create ") + target + QStringLiteral(": ") + file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, buffer, sizeof buffer);
        if (read == 0)
            return std::nullopt;
        if (read < 0)
            return archiveError(reader);
        // Counts the bytes really unpacked, not a size the archive declares, and does so before
        // writing. With the default 128 MiB, 2048 full buffers of 64 KiB bring the budget to
        // exactly 0, which still passes; one more byte fails.
        budget -= read;
        if (budget < 0)
            return QStringLiteral("The archive unpacks to more than the size limit.");
        if (file.write(buffer, read) != read)
            return QStringLiteral("Could not write ") + target + QStringLiteral(": ") + file.errorString();
    }
}

std::optional<QString> unpackEntries(archive* reader, const QDir& destination, const ExtensionArchiveUnpacker::Limits& limits,
    const std::atomic_bool* cancelled)
{
    qint64 budget = limits.maxUnpackedBytes;
    int entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        if (cancelled && cancelled->load())
            return QStringLiteral("The installation was cancelled.");
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            return entries == 0 ? std::optional<QString>(QStringLiteral("The archive is empty.")) : std::nullopt;
        // Warnings count as failures too, since only ARCHIVE_OK goes on.
        if (status != ARCHIVE_OK)
            return archiveError(reader);
        if (++entries > limits.maxEntries)
            return QStringLiteral("The archive holds more entries than the limit.");
        const QString path = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry) : "");
        QString relative = path;
        // Zip folders are listed with a trailing slash, which isContainedPath() would refuse as an
        // empty last name: "images/" is checked as "images".
        while (relative.endsWith(QLatin1Char('/')))
            relative.chop(1);
        if (!ExtensionArchiveUnpacker::isContainedPath(relative))
            return QStringLiteral("The archive holds a path outside its folder: ") + path;
        // Links are tested apart from the type, because a hard link can carry the type of a
        // regular file.
        const bool isLink = archive_entry_symlink(entry) || archive_entry_hardlink(entry);
        const mode_t type = archive_entry_filetype(entry);
        const QString target = destination.filePath(relative);
        // An archive need not list a folder before the files in it, so parents are made here.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return QStringLiteral("Could not create the folder of ") + target;
        if (!isLink && type == AE_IFDIR) {
            if (!QDir().mkpath(target))
                return QStringLiteral("Could not create ") + target;
        } else if (!isLink && type == AE_IFREG) {
            if (std::optional<QString> failure = writeEntry(reader, target, budget))
                return failure;
        } else {
            return QStringLiteral("The archive holds a link or a special file: ") + path;
        }
    }
}
} // namespace

bool ExtensionArchiveUnpacker::isContainedPath(const QString& path)
{
    // A backslash separates folders on Windows, and a null character would cut the path short in
    // system calls.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return false;
    for (const QString& name : path.split(QLatin1Char('/'))) {
        // Refuses "a//b" for its empty name and "a/../b" even though it would stay inside the
        // folder; "..a" is an ordinary name and passes.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return false;
    }
    return true;
}

std::optional<QString> ExtensionArchiveUnpacker::unpack(const QString& archivePath, const QString& destinationFolder,
    const Limits& limits, const std::atomic_bool* cancelled)
{
    QDir destination(destinationFolder);
    // The folder has to be empty at the start because a failure below deletes everything in it.
    if (!destination.mkpath(QStringLiteral(".")) || !destination.isEmpty())
        return QStringLiteral("The folder to unpack into is not empty.");
    Archive reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(reader.get());
    std::optional<QString> failure;
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        failure = archiveError(reader.get());
    else
        failure = unpackEntries(reader.get(), destination, limits, cancelled);
    // The folder is emptied by removing and remaking it, so a new attempt with the same
    // destination passes the check for emptiness.
    if (failure) {
        destination.removeRecursively();
        QDir().mkpath(destinationFolder);
    }
    return failure;
}
