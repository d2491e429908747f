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

    // Transfers ask before reading: how many bytes `client` may take now (0: wait for budgetAvailable()).
    qint64 request(const void* client, qint64 wanted);
    void unregister(const void* client);

Q_SIGNALS:
    // Emitted when waiting clients may ask again.
    void budgetAvailable();

private:
    class Private;
    std::unique_ptr<Private> d;
};
