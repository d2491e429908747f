#pragma once

#include <QList>

class ZRDownloader;

// Which waiting downloads to start: higher priority first, then queue order, never more than
// `limit` downloading at once, never a download that waits for the user.
namespace ZRDownloadScheduler {
QList<ZRDownloader*> downloadsToStart(const QList<ZRDownloader*>& queue, int limit);
}
