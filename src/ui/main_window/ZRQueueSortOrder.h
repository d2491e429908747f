#pragma once

#include <QList>

class ZRDownloader;
class ZRDownloadsController;

// Orders the queue views' downloads by the user's criterion ("ZRQueueSorting": 0 queue order,
// 1 name, 2 progress) and direction ("ZRQueueSortingDirection": 1 descending). The order is
// strict and stable: downloads that compare equal keep their previous relative order, a
// download the engine no longer lists goes after those it does, and a progress that is not a
// number counts as none. Descending reverses the order but keeps equal downloads as they were.
class ZRQueueSortOrder {
public:
    enum class Criterion { QueueOrder = 0, Name = 1, Progress = 2 };

    // Any stored value other than 1 and 2 sorts by queue order.
    static Criterion criterion(qint64 rawValue);
    static Criterion storedCriterion();
    static bool storedDirectionIsDescending();

    static QList<ZRDownloader*> sorted(const QList<ZRDownloader*>& downloaders, Criterion criterion, bool descending,
        const ZRDownloadsController& controller);
    // Where a new download goes in a list already in this order: after the downloads it equals,
    // as a stable sort of the list with the download appended would place it.
    static qsizetype insertionIndex(const QList<ZRDownloader*>& sorted, ZRDownloader* downloader, Criterion criterion,
        bool descending, const ZRDownloadsController& controller);
};
