// The saved queue, as a damaged or edited file may hold it. What loads must save and load
// again unchanged, so a queue never drifts from one launch to the next.
#include "FuzzSupport.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRBuiltInDownloaders.h"
#include "TrovikCore/queue/ZRQueueStore.h"

#include <QDir>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (FuzzSupport::setUp(), registerBuiltInDownloaders(), true);
    (void)ready;
    const QString folder = FuzzSupport::folder() + QStringLiteral("/queue");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/queue.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        FuzzSupport::fail("the queue could not be written", path);
    file.close();

    const ZRQueueStore store(path);
    QObject owner;
    const QList<ZRDownloader*> loaded = store.load(&owner);
    if (loaded.isEmpty())
        return 0;
    const QJsonArray first = ZRQueueStore::entries(loaded);
    FUZZ_CHECK(store.save(loaded), path);
    QObject secondOwner;
    const QJsonArray second = ZRQueueStore::entries(store.load(&secondOwner));
    FUZZ_CHECK(first == second, QString::fromUtf8(QJsonDocument(first).toJson()) + QStringLiteral("\n--- then ---\n")
        + QString::fromUtf8(QJsonDocument(second).toJson()));
    return 0;
}
