#pragma once

#include <QObject>
#include <memory>
#include <optional>

// One budget of bytes per second shared fairly by every running transfer.
class ZRBandwidthThrottle : public QObject {
    Q_OBJECT
public:
    static ZRBandwidthThrottle& shared();
    explicit ZRBandwidthThrottle(QObject* parent = nullptr);
    ~ZRBandwidthThrottle() override;

    // No value: unlimited.
    void setLimit(std::optional<qint64> bytesPerSecond);
    std::optional<qint64> limit() const;

    // Transfers ask before reading: how many bytes `client` may take now (0: wait for budgetAvailableFor(client)).
    qint64 request(const void* client, qint64 wanted);
    // From any thread, for readers that cannot take part of what arrived: `client` took `bytes`; answers how
    // many milliseconds it should wait before reading again (0: go on), so a few large reads a second keep to the rate.
    qint64 charge(const void* client, qint64 bytes);
    void unregister(const void* client);

Q_SIGNALS:
    // The limit changed: every waiting client may ask again.
    void budgetAvailable();
    // `client`, refused earlier, now has budget for a worthwhile read. Only refused clients are woken,
    // each once its own bucket has filled, so an idle or throttled transfer costs no wake-ups of the others.
    void budgetAvailableFor(const void* client);

private:
    class Private;
    std::unique_ptr<Private> d;
};
