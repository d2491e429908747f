#include "TrovikCore/transfer/ZRBandwidthThrottle.h"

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

// Each active client fills its own bucket at an equal part of the rate, so the order in
// which waiting clients ask again does not decide who gets the bytes.
class ZRBandwidthThrottle::Private {
public:
    struct Client {
        double tokens = 0;
        qint64 lastRefillMs = 0;
        qint64 lastRequestMs = 0;
    };

    std::optional<qint64> limit;
    QElapsedTimer clock;
    QHash<const void*, Client> clients;
    QTimer wake;

    qint64 activeClients(qint64 now) const
    {
        return std::max<qint64>(1, std::count_if(clients.cbegin(), clients.cend(), [now](const Client& client) {
                                    return now - client.lastRequestMs <= kActiveWindowMs;
                                }));
    }

    // Refills `client` and returns how many bytes it may take now.
    double refill(Client& client, qint64 now) const
    {
        const double share = double(*limit) / double(activeClients(now));
        const double capacity = std::max(1.0, share * kBucketMilliseconds / 1000.0);
        client.tokens = std::min(capacity, client.tokens + share * double(now - client.lastRefillMs) / 1000.0);
        client.lastRefillMs = now;
        return client.tokens;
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
    const qint64 now = d->clock.elapsed();
    for (Private::Client& client : d->clients) {
        client.tokens = 0;
        client.lastRefillMs = now;
    }
    // Waiting clients learn about the new budget at once, unlimited ones too.
    Q_EMIT budgetAvailable();
}

std::optional<qint64> ZRBandwidthThrottle::limit() const { return d->limit; }

qint64 ZRBandwidthThrottle::request(const void* client, qint64 wanted)
{
    if (!d->limit || wanted <= 0)
        return std::max<qint64>(wanted, 0);
    const qint64 now = d->clock.elapsed();
    auto it = d->clients.find(client);
    if (it == d->clients.end())
        it = d->clients.insert(client, {0, now, now});
    it->lastRequestMs = now;
    const qint64 granted = std::min(wanted, qint64(d->refill(*it, now)));
    if (granted <= 0) {
        if (!d->wake.isActive())
            d->wake.start();
        return 0;
    }
    it->tokens -= double(granted);
    return granted;
}

void ZRBandwidthThrottle::unregister(const void* client) { d->clients.remove(client); }
