/*
 * Builds zip archives in memory with libarchive from a list of files, folders and symbolic links.
 * Small helpers describe the entries, zipArchive() writes them in list order and returns the
 * bytes, and goodExtensionArchive() uses both for a well-formed sample. Paths and link targets go
 * in just as the caller gives them.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <archive.h>
#include <archive_entry.h>

// Zip archives made in memory for the guided installation's tests.
struct ArchiveEntry {
    QString path;
    QByteArray contents;
    QString linkTarget; // a symbolic link when set
    bool folder = false;
};

inline ArchiveEntry fileEntry(const QString& path, const QByteArray& contents) { return { path, contents, QString(), false }; }
inline ArchiveEntry folderEntry(const QString& path) { return { path, QByteArray(), QString(), true }; }
inline ArchiveEntry linkEntry(const QString& path, const QString& target) { return { path, QByteArray(), target, false }; }

inline QByteArray zipArchive(const QList<ArchiveEntry>& entries)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // The memory writer cannot enlarge this buffer, so a finished archive has to fit into 4 MiB +
    // 64 KiB = 4,259,840 bytes.
    QByteArray buffer(4 * 1024 * 1024 + 64 * 1024, '\0');
    size_t used = 0;
    archive_write_open_memory(writer, buffer.data(), size_t(buffer.size()), &used);
    for (const ArchiveEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.toUtf8().constData());
        // A link target takes precedence over the folder flag; an entry with neither becomes a
        // regular file.
        if (!item.linkTarget.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.linkTarget.toUtf8().constData());
            archive_entry_set_perm(entry, 0777);
        } else if (item.folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0755);
            // The size belongs to the entry's header, so it is set before archive_write_header().
            archive_entry_set_size(entry, item.contents.size());
        }
        archive_write_header(writer, entry);
        if (!item.contents.isEmpty())
            archive_write_data(writer, item.contents.constData(), size_t(item.contents.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, including the central directory, so used is final
    // only after this call and the buffer is cut to length afterwards.
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.truncate(qsizetype(used));
    return buffer;
}

// The archive as the extension's endpoint serves it: one top folder with a manifest and a script.
inline QByteArray goodExtensionArchive()
{
    return zipArchive({
        folderEntry(QStringLiteral("Trovik - manifest v3/")),
        fileEntry(QStringLiteral("Trovik - manifest v3/manifest.json"), QByteArrayLiteral("{\"manifest_version\": 3}")),
        fileEntry(QStringLiteral("Trovik - manifest v3/scripts/background.js"), QByteArray(20'000, 'x')),
    });
}
