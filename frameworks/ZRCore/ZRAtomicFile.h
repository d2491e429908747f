#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes: the data goes to a temporary file that replaces the target only once it
// is complete, so a crash or a full disk never leaves a half-written file behind. A target that
// is a symbolic link is replaced by the file, never written through.
class ZRAtomicFile {
public:
    enum class Access {
        Default,
        // Readable and writable by this user alone (0600), from the first byte on.
        OwnerOnly,
    };
    static bool write(const QString& path, const QByteArray& data, QString* error = nullptr, Access access = Access::Default);
};
