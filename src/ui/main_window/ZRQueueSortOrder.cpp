/*
 * Orders downloads by name, progress or queue position, either by sorting a whole list or by
 * finding the place for one newcomer. Both ways turn downloads into keys with makeKey() and
 * compare them with precedes(), so they agree on the order. insertionIndex() relies on a list
 * already sorted by the same criterion and direction.
 */
#include "ZRQueueSortOrder.h"

#include "ZRApplicationPreferences.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRDownloadsController.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// Everything a comparison needs, read once per download instead of once per comparison.
struct SortKey {
    // Filled from progressGroup() for the progress order and left at 0 otherwise.
    int group = 0;
    double fraction = 0;
    qsizetype queueIndex = 0;
    QString title;
    ZRDownloader* downloader = nullptr;
};

using State = ZRDownloader::State;

// Progress order: waiting first, then running by fraction, then failed, then finished.
int progressGroup(const ZRDownloader& downloader)
{
    switch (downloader.state()) {
    case State::WaitingToStart:
        return 0;
    case State::Finished:
        return downloader.error() ? 2 : 3;
    default:
        return 1;
    }
}

int compareTitles(const SortKey& a, const SortKey& b) { return QString::compare(a.title, b.title, Qt::CaseInsensitive); }
} // namespace

ZRQueueSortOrder::Criterion ZRQueueSortOrder::criterion(qint64 rawValue)
{
    if (rawValue == 1)
        return Criterion::Name;
    if (rawValue == 2)
        return Criterion::Progress;
    // Unknown stored values fall back to the queue's order.
    return Criterion::QueueOrder;
}

ZRQueueSortOrder::Criterion ZRQueueSortOrder::storedCriterion()
{
    return criterion(ZRApplicationPreferences::queueSorting.get());
}

bool ZRQueueSortOrder::storedDirectionIsDescending()
{
    return ZRApplicationPreferences::queueSortingDirection.get() == 1;
}

namespace {
SortKey makeKey(ZRDownloader* downloader, ZRQueueSortOrder::Criterion criterion, qsizetype queueIndex)
{
    SortKey key;
    key.downloader = downloader;
    // Queue order needs only the position, so title and progress are not read.
    if (criterion == ZRQueueSortOrder::Criterion::QueueOrder) {
        key.queueIndex = queueIndex;
        return key;
    }
    key.title = downloader->metadata().title.value_or(QString());
    key.group = criterion == ZRQueueSortOrder::Criterion::Progress ? progressGroup(*downloader) : 0;
    const double fraction = downloader->progress().fraction;
    // NaN compares false with everything and would break the strict ordering that the sort
    // requires. As minus infinity it goes ahead of every real fraction.
    key.fraction = std::isnan(fraction) ? -std::numeric_limits<double>::infinity() : fraction;
    return key;
}

bool precedes(const SortKey& a, const SortKey& b, ZRQueueSortOrder::Criterion criterion)
{
    switch (criterion) {
    case ZRQueueSortOrder::Criterion::Name:
        return compareTitles(a, b) < 0;
    case ZRQueueSortOrder::Criterion::Progress:
        if (a.group != b.group)
            return a.group < b.group;
        // Only running downloads are compared by fraction; the other groups go by title. Equal
        // fractions count as ties and are not settled by title.
        return a.group == 1 ? a.fraction < b.fraction : compareTitles(a, b) < 0;
    case ZRQueueSortOrder::Criterion::QueueOrder:
        break;
    }
    return a.queueIndex < b.queueIndex;
}

// Downloads missing from the controller's queue tie with each other and come last in ascending
// order, first in descending.
constexpr qsizetype notListed = std::numeric_limits<qsizetype>::max();

qsizetype queueIndex(const ZRDownloadsController& controller, const ZRDownloader* downloader)
{
    return controller.index(downloader).value_or(notListed);
}
} // namespace

// Descending is the ascending order read backwards, except that downloads which compare
// equal keep their relative order, so repeated sorts never swap them back and forth.
QList<ZRDownloader*> ZRQueueSortOrder::sorted(const QList<ZRDownloader*>& downloaders, Criterion criterion, bool descending,
    const ZRDownloadsController& controller)
{
    // Built once, so each position is a hash lookup instead of a search through the queue.
    QHash<const ZRDownloader*, qsizetype> queuePositions;
    if (criterion == Criterion::QueueOrder) {
        const QList<ZRDownloader*> queue = controller.downloaders();
        queuePositions.reserve(queue.size());
        for (qsizetype i = 0; i < queue.size(); ++i)
            queuePositions.insert(queue[i], i);
    }
    std::vector<SortKey> keys;
    keys.reserve(downloaders.size());
    for (ZRDownloader* downloader : downloaders)
        keys.push_back(makeKey(downloader, criterion, queuePositions.value(downloader, notListed)));
    // Descending swaps the arguments instead of negating the result, since negation would make
    // equal downloads precede each other. Titles A, b, a become b, A, a: the two equal ones stay
    // in order.
    std::stable_sort(keys.begin(), keys.end(), [criterion, descending](const SortKey& a, const SortKey& b) {
        return descending ? precedes(b, a, criterion) : precedes(a, b, criterion);
    });

    QList<ZRDownloader*> result;
    result.reserve(qsizetype(keys.size()));
    for (const SortKey& key : keys)
        result.append(key.downloader);
    return result;
}

qsizetype ZRQueueSortOrder::insertionIndex(const QList<ZRDownloader*>& sorted, ZRDownloader* downloader,
    Criterion criterion, bool descending, const ZRDownloadsController& controller)
{
    const SortKey key = makeKey(downloader, criterion, criterion == Criterion::QueueOrder ? queueIndex(controller, downloader) : 0);
    // The binary search builds keys only for the downloads it visits, about 10 in a list of 1000.
    // It finds the first one the newcomer precedes, so ties go behind their equals: a new B in A,
    // B, B, C gets index 3. An empty list gives 0.
    const auto position = std::upper_bound(sorted.cbegin(), sorted.cend(), key, [&](const SortKey& a, ZRDownloader* other) {
        const SortKey b = makeKey(other, criterion, criterion == Criterion::QueueOrder ? queueIndex(controller, other) : 0);
        return descending ? precedes(b, a, criterion) : precedes(a, b, criterion);
    });
    return position - sorted.cbegin();
}
