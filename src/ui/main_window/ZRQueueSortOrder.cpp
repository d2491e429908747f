#include "ZRQueueSortOrder.h"

#include "TrovikCore/ZRDownloader.h"
#include "TrovikCore/ZRDownloadsController.h"
#include "ZRCore/ZRPreferences.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// Everything a comparison needs, read once per download instead of once per comparison.
struct SortKey {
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
    return Criterion::QueueOrder;
}

ZRQueueSortOrder::Criterion ZRQueueSortOrder::storedCriterion()
{
    return criterion(ZRPreferences::shared().integer(QStringLiteral("ZRQueueSorting"), 0));
}

bool ZRQueueSortOrder::storedDirectionIsDescending()
{
    return ZRPreferences::shared().integer(QStringLiteral("ZRQueueSortingDirection"), 0) == 1;
}

QList<ZRDownloader*> ZRQueueSortOrder::sorted(const QList<ZRDownloader*>& downloaders, Criterion criterion, bool descending,
    const ZRDownloadsController& controller)
{
    QHash<const ZRDownloader*, qsizetype> queuePositions;
    if (criterion == Criterion::QueueOrder) {
        const QList<ZRDownloader*> queue = controller.downloaders();
        queuePositions.reserve(queue.size());
        for (qsizetype i = 0; i < queue.size(); ++i)
            queuePositions.insert(queue[i], i);
    }

    std::vector<SortKey> keys;
    keys.reserve(downloaders.size());
    for (ZRDownloader* downloader : downloaders) {
        SortKey key;
        key.downloader = downloader;
        if (criterion == Criterion::QueueOrder) {
            key.queueIndex = queuePositions.value(downloader, std::numeric_limits<qsizetype>::max());
        } else {
            key.title = downloader->metadata().title.value_or(QString());
            key.group = criterion == Criterion::Progress ? progressGroup(*downloader) : 0;
            const double fraction = downloader->progress().fraction;
            key.fraction = std::isnan(fraction) ? -std::numeric_limits<double>::infinity() : fraction;
        }
        keys.push_back(std::move(key));
    }

    const auto before = [criterion](const SortKey& a, const SortKey& b) {
        switch (criterion) {
        case Criterion::Name:
            return compareTitles(a, b) < 0;
        case Criterion::Progress:
            if (a.group != b.group)
                return a.group < b.group;
            return a.group == 1 ? a.fraction < b.fraction : compareTitles(a, b) < 0;
        case Criterion::QueueOrder:
            break;
        }
        return a.queueIndex < b.queueIndex;
    };
    std::stable_sort(keys.begin(), keys.end(), before);

    QList<ZRDownloader*> result;
    result.reserve(qsizetype(keys.size()));
    for (const SortKey& key : keys)
        result.append(key.downloader);
    if (descending)
        std::reverse(result.begin(), result.end());
    return result;
}
