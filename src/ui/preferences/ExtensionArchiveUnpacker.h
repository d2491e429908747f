#pragma once

#include <QString>
#include <atomic>
#include <optional>

// Unpacks a downloaded zip archive of browser-extension files into an empty folder. Only plain
// files and folders below that folder are taken: an entry with an absolute path or "..", a link
// of any kind, or contents beyond the limits refuse the whole archive, and whatever was already
// unpacked is removed again. Nothing unpacked is marked executable.
struct ExtensionArchiveLimits {
    qint64 maxUnpackedBytes = 128 * 1024 * 1024;
    int maxEntries = 10'000;
};

class ExtensionArchiveUnpacker {
public:
    using Limits = ExtensionArchiveLimits;

    // Nothing on success, else why the archive was refused. `cancelled`, when given, is read
    // between entries and stops the unpacking as a failure.
    static std::optional<QString> unpack(const QString& archivePath, const QString& destinationFolder,
        const Limits& limits = {}, const std::atomic_bool* cancelled = nullptr);

    // True for a relative path of names, none of them "." or ".." or empty.
    static bool isContainedPath(const QString& path);
};
