#pragma once

#include <QList>
#include <QtGlobal>

class ZRDownloader;

// Which waiting downloads to start: higher priority first, then queue order, never more than
// `limit` downloading at once, never a download that waits for the user.
namespace ZRDownloadScheduler {
QList<ZRDownloader*> downloadsToStart(const QList<ZRDownloader*>& queue, int limit);
// The same, with the number of downloads already downloading (states 4 and 5) known.
QList<ZRDownloader*> downloadsToStart(const QList<ZRDownloader*>& queue, int limit, qsizetype active);
}
