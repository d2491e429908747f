#include "TrovikCore/transfer/ZRBandwidthThrottle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The bucket holds a quarter second of budget: enough to keep reads large, small enough
// that a burst stays within a few percent of the rate.
constexpr qint64 kBucketMilliseconds = 250;
// A refused client is woken once its bucket holds this part of what it asked for (and of the bucket),
// so a throttled transfer reads a few large pieces a second instead of many small ones.
constexpr double kWakeFill = 0.5;
constexpr int kMinimumWakeMs = 2;
// A client that has not asked for this long no longer counts for the fair share.
constexpr qint64 kActiveWindowMs = 500;
} // namespace

// Each active client fills its own bucket at an equal part of the rate, so the order in
// which waiting clients ask again does not decide who gets the bytes.
class ZRBandwidthThrottle::Private {
public:
    struct Client {
        double tokens = 0;
        qint64 lastRefillMs = 0;
        qint64 lastRequestMs = 0;
        // While refused: the budget it waits for.
        double waitingFor = 0;
        // A charged client waiting out its debt still counts for the fair share.
        qint64 waitsUntilMs = 0;
    };

    // request() and the wake-up run on the throttle's thread, charge() on readers' threads.
    mutable QMutex mutex;

    std::optional<qint64> limit;
    QElapsedTimer clock;
    QHash<const void*, Client> clients;
    QTimer wake;

    qint64 activeClients(qint64 now) const
    {
        return std::max<qint64>(1, std::count_if(clients.cbegin(), clients.cend(), [now](const Client& client) {
                                    return now - client.lastRequestMs <= kActiveWindowMs || client.waitingFor > 0
                                        || client.waitsUntilMs >= now;
                                }));
    }

    double share(qint64 now) const { return double(*limit) / double(activeClients(now)); }
    double capacity(qint64 now) const { return std::max(1.0, share(now) * kBucketMilliseconds / 1000.0); }

    // Refills `client` and returns how many bytes it may take now.
    double refill(Client& client, qint64 now) const
    {
        client.tokens = std::min(capacity(now), client.tokens + share(now) * double(now - client.lastRefillMs) / 1000.0);
        client.lastRefillMs = now;
        return client.tokens;
    }

    // One timer for the client whose bucket fills first.
    void scheduleWake(qint64 now)
    {
        if (!limit)
            return;
        double soonestMs = -1;
        for (const Client& client : std::as_const(clients)) {
            if (client.waitingFor <= 0)
                continue;
            const double missing = std::max(0.0, client.waitingFor - client.tokens);
            const double ms = missing * 1000.0 / share(now) - double(now - client.lastRefillMs);
            soonestMs = soonestMs < 0 ? ms : std::min(soonestMs, ms);
        }
        if (soonestMs < 0) {
            wake.stop();
            return;
        }
        wake.start(std::max(kMinimumWakeMs, int(std::ceil(soonestMs))));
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
    connect(&d->wake, &QTimer::timeout, this, [this] {
        QMutexLocker locker(&d->mutex);
        if (!d->limit)
            return;
        const qint64 now = d->clock.elapsed();
        std::vector<const void*> ready;
        for (auto it = d->clients.begin(); it != d->clients.end(); ++it) {
            if (it->waitingFor > 0 && d->refill(*it, now) >= it->waitingFor) {
                it->waitingFor = 0;
                ready.push_back(it.key());
            }
        }
        d->scheduleWake(now);
        locker.unlock();
        for (const void* client : ready)
            Q_EMIT budgetAvailableFor(client);
    });
}

ZRBandwidthThrottle::~ZRBandwidthThrottle() = default;

void ZRBandwidthThrottle::setLimit(std::optional<qint64> bytesPerSecond)
{
    if (bytesPerSecond && *bytesPerSecond <= 0)
        bytesPerSecond.reset();
    QMutexLocker locker(&d->mutex);
    d->limit = bytesPerSecond;
    const qint64 now = d->clock.elapsed();
    for (Private::Client& client : d->clients) {
        client.tokens = 0;
        client.lastRefillMs = now;
        client.waitingFor = 0;
        client.waitsUntilMs = 0;
    }
    d->wake.stop();
    locker.unlock();
    // Waiting clients learn about the new budget at once, unlimited ones too.
    Q_EMIT budgetAvailable();
}

std::optional<qint64> ZRBandwidthThrottle::limit() const
{
    QMutexLocker locker(&d->mutex);
    return d->limit;
}

qint64 ZRBandwidthThrottle::request(const void* client, qint64 wanted)
{
    QMutexLocker locker(&d->mutex);
    if (!d->limit || wanted <= 0)
        return std::max<qint64>(wanted, 0);
    const qint64 now = d->clock.elapsed();
    auto it = d->clients.find(client);
    if (it == d->clients.end())
        it = d->clients.insert(client, { 0, now, now, 0, 0 });
    it->lastRequestMs = now;
    const qint64 granted = std::min(wanted, qint64(d->refill(*it, now)));
    if (granted <= 0) {
        it->waitingFor = std::max(1.0, std::min(double(wanted), d->capacity(now)) * kWakeFill);
        d->scheduleWake(now);
        return 0;
    }
    it->waitingFor = 0;
    it->tokens -= double(granted);
    return granted;
}

qint64 ZRBandwidthThrottle::charge(const void* client, qint64 bytes)
{
    QMutexLocker locker(&d->mutex);
    if (!d->limit || bytes <= 0)
        return 0;
    const qint64 now = d->clock.elapsed();
    auto it = d->clients.find(client);
    if (it == d->clients.end())
        it = d->clients.insert(client, { 0, now, now, 0, 0 });
    it->lastRequestMs = now;
    d->refill(*it, now);
    // The debt is paid back by waiting, so the rate holds over any number of reads.
    it->tokens -= double(bytes);
    if (it->tokens >= 0)
        return 0;
    const qint64 waitMs = qint64(std::ceil(-it->tokens * 1000.0 / d->share(now)));
    it->waitsUntilMs = now + waitMs;
    return waitMs;
}

void ZRBandwidthThrottle::unregister(const void* client)
{
    QMutexLocker locker(&d->mutex);
    d->clients.remove(client);
    if (d->limit)
        d->scheduleWake(d->clock.elapsed());
}
