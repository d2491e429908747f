#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// Checks whether the volume holding a folder still has room for downloads.
class DiskSpaceChecker {
public:
    enum class Result : int {
        Unknown = 0,      // the volume could not be read
        Sufficient = 1,
        Insufficient = 2, // less free space than the threshold
    };

    static constexpr qint64 defaultMinimumFreeBytes = 512LL * 1024 * 1024;

    // Free bytes of the volume holding a path; QStorageInfo unless a test installs another.
    using FreeSpaceSource = std::function<std::optional<qint64>(const QString& path)>;

    explicit DiskSpaceChecker(qint64 minimumFreeBytes = defaultMinimumFreeBytes, FreeSpaceSource source = {});

    // A result of the same folder younger than `allowCacheAge` seconds is reused. A folder that
    // does not exist yet is judged by its nearest existing parent.
    Result checkDiskSpaceForItem(const QString& folderPath, const QString& title, double allowCacheAge);

    qint64 minimumFreeBytes() const { return m_minimumFreeBytes; }

private:
    struct CachedResult {
        Result result;
        QDateTime date;
    };

    qint64 m_minimumFreeBytes;
    FreeSpaceSource m_source;
    QHash<QString, CachedResult> m_cache;
};
