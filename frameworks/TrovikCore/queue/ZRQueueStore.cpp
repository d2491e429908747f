#include "TrovikCore/queue/ZRQueueStore.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "ZRCore/ZRAtomicFile.h"
#include "ZRCore/ZRDamagedFile.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString downloadsKey = QStringLiteral("downloads");
constexpr int formatVersion = 1;
constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

// The same text QJsonDocument writes for the whole queue, made one download at a time: the tree of a
// long queue would take several times the file's size, and its freed pieces would stay in the heap.
QByteArray serialized(const QList<ZRDownloader*>& downloaders)
{
    QByteArray text = "{\"" + downloadsKey.toUtf8() + "\":[";
    for (qsizetype i = 0; i < downloaders.size(); ++i) {
        if (i > 0)
            text += ',';
        text += QJsonDocument(downloaders.at(i)->toJson()).toJson(QJsonDocument::Compact);
    }
    text += "],\"version\":" + QByteArray::number(formatVersion) + '}';
    return text;
}
} // namespace

ZRQueueStore::ZRQueueStore(const QString& filePath)
    : m_filePath(filePath)
{
}

QJsonArray ZRQueueStore::entries(const QList<ZRDownloader*>& downloaders)
{
    QJsonArray entries;
    for (const ZRDownloader* downloader : downloaders)
        entries.append(downloader->toJson());
    return entries;
}

bool ZRQueueStore::save(const QList<ZRDownloader*>& downloaders) const
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QString error;
    if (!ZRAtomicFile::write(m_filePath, serialized(downloaders), &error)) {
        ZRLog(QStringLiteral("Could not save the download queue: ") + error);
        return false;
    }
    return true;
}

QList<ZRDownloader*> ZRQueueStore::load(QObject* parent) const
{
    QFile file(m_filePath);
    const QFileInfo info(m_filePath);
    if (!file.exists() && !info.isSymLink())
        return {};
    // Only our own plain file: a link or a device in its place (/dev/zero) is not read.
    if (info.isSymLink() || !info.isFile()) {
        moveAside(info.isSymLink() ? QStringLiteral("it is a symbolic link") : QStringLiteral("it is not a file"));
        return {};
    }
    if (file.size() > maximumFileSize) {
        moveAside(QStringLiteral("it is too large"));
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ZRLog(QStringLiteral("Could not read the saved download queue %1: %2").arg(m_filePath, file.errorString()));
        return {};
    }
    QJsonParseError parseError;
    // Its size is known and within the limit: a buffer of the limit's size would only be thrown away.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(file.size()), &parseError);
    file.close();
    if (!document.isObject() || !document.object().value(downloadsKey).isArray()) {
        moveAside(parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("it holds no queue"));
        return {};
    }
    QList<ZRDownloader*> downloaders;
    for (const QJsonValue& entry : document.object().value(downloadsKey).toArray()) {
        if (ZRDownloader* downloader = ZRDownloader::fromJson(entry.toObject(), parent))
            downloaders.append(downloader);
        else
            ZRLog(QStringLiteral("Skipping a saved download that cannot be restored"));
    }
    return downloaders;
}

void ZRQueueStore::remove() const
{
    if (QFile::exists(m_filePath) && !QFile::remove(m_filePath))
        ZRLog(QStringLiteral("Could not remove the saved download queue %1").arg(m_filePath));
}

void ZRQueueStore::moveAside(const QString& reason) const
{
    const std::optional<QString> aside = ZRDamagedFile::setAside(m_filePath);
    ZRLog(QStringLiteral("The saved download queue is damaged (%1); %2, starting with an empty queue")
              .arg(reason, aside ? QStringLiteral("moved it to ") + *aside : QStringLiteral("could not move it aside")));
}
