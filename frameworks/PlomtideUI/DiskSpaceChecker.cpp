/*
 * Compares a folder's free space with a threshold and caches the verdict per folder path. The
 * measurement comes from a replaceable source, by default QStorageInfo on the nearest existing
 * parent. The path text is the cache key, so two spellings of one folder are measured separately.
 */
#include "PlomtideUI/DiskSpaceChecker.h"

#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {
std::optional<qint64> storageFreeSpace(const QString& path)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    // If only /data exists, /data/new/sub climbs two levels; the root test guarantees an end.
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}
} // namespace

DiskSpaceChecker::DiskSpaceChecker(qint64 minimumFreeBytes, FreeSpaceSource source)
    : m_minimumFreeBytes(minimumFreeBytes)
    , m_source(source ? std::move(source) : FreeSpaceSource(storageFreeSpace))
{
}

DiskSpaceChecker::Result DiskSpaceChecker::checkDiskSpaceForItem(const QString& folderPath, const QString& title, double allowCacheAge)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto cached = m_cache.constFind(folderPath);
    // An age of 2.5 accepts entries up to 2499 ms old.
    if (cached != m_cache.cend() && cached->date.msecsTo(now) < static_cast<qint64>(allowCacheAge * 1000.0))
        return cached->result;

    Result result = Result::Unknown;
    // Exactly the threshold counts as sufficient; a missing or negative figure stays Unknown.
    if (const std::optional<qint64> freeBytes = m_source(folderPath); freeBytes && *freeBytes >= 0)
        result = *freeBytes < m_minimumFreeBytes ? Result::Insufficient : Result::Sufficient;
    if (result == Result::Insufficient)
        ZRLog(QStringLiteral("Low disk space in ") + folderPath + QStringLiteral(" while downloading '") + title + QStringLiteral("'."));

    // Unknown is cached too.
    m_cache.insert(folderPath, { result, now });
    return result;
}
