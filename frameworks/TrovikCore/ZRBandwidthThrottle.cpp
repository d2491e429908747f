#include "ZRBandwidthThrottle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <algorithm>

namespace {
// The bucket holds a quarter second of budget: enough to keep reads large, small enough
// that a burst stays within a few percent of the rate.
constexpr qint64 kBucketMilliseconds = 250;
constexpr int kWakeIntervalMs = 25;
// A client that has not asked for this long no longer counts for the fair share.
constexpr qint64 kActiveWindowMs = 500;
} // namespace

class ZRBandwidthThrottle::Private {
public:
    std::optional<qint64> limit;
    double tokens = 0;
    QElapsedTimer clock;
    qint64 lastRefillMs = 0;
    QHash<const void*, qint64> lastRequestMs;
    QTimer wake;

    qint64 capacity() const { return std::max<qint64>(*limit * kBucketMilliseconds / 1000, 1); }

    void refill()
    {
        const qint64 now = clock.elapsed();
        tokens = std::min<double>(capacity(), tokens + double(*limit) * double(now - lastRefillMs) / 1000.0);
        lastRefillMs = now;
    }

    qint64 activeClients() const
    {
        const qint64 now = clock.elapsed();
        return std::max<qint64>(1, std::count_if(lastRequestMs.cbegin(), lastRequestMs.cend(),
                                                 [now](qint64 last) { return now - last <= kActiveWindowMs; }));
    }
};

ZRBandwidthThrottle& ZRBandwidthThrottle::shared()
{
    static ZRBandwidthThrottle* throttle = new ZRBandwidthThrottle(QCoreApplication::instance());
    return *throttle;
}

ZRBandwidthThrottle::ZRBandwidthThrottle(QObject* parent)
    : QObject(parent)
    , d(new Private)
{
    d->clock.start();
    d->wake.setSingleShot(true);
    d->wake.setInterval(kWakeIntervalMs);
    connect(&d->wake, &QTimer::timeout, this, &ZRBandwidthThrottle::budgetAvailable);
}

ZRBandwidthThrottle::~ZRBandwidthThrottle() = default;

void ZRBandwidthThrottle::setLimit(std::optional<qint64> bytesPerSecond)
{
    if (bytesPerSecond && *bytesPerSecond <= 0)
        bytesPerSecond.reset();
    d->limit = bytesPerSecond;
    if (d->limit) {
        d->lastRefillMs = d->clock.elapsed();
        d->tokens = std::min<double>(d->tokens, d->capacity());
    }
    // Waiting clients learn about the new budget at once, unlimited ones too.
    Q_EMIT budgetAvailable();
}

std::optional<qint64> ZRBandwidthThrottle::limit() const { return d->limit; }

qint64 ZRBandwidthThrottle::request(const void* client, qint64 wanted)
{
    if (!d->limit || wanted <= 0)
        return std::max<qint64>(wanted, 0);
    d->lastRequestMs.insert(client, d->clock.elapsed());
    d->refill();
    // A fair share of the bucket, so one client cannot empty it before the others ask.
    const qint64 share = std::max<qint64>(1, d->capacity() / d->activeClients());
    const qint64 granted = std::min({wanted, share, qint64(d->tokens)});
    if (granted <= 0) {
        if (!d->wake.isActive())
            d->wake.start();
        return 0;
    }
    d->tokens -= double(granted);
    return granted;
}

void ZRBandwidthThrottle::unregister(const void* client) { d->lastRequestMs.remove(client); }
