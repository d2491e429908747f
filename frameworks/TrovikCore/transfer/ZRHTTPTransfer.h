#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class ZRBandwidthThrottle;

// Fetches one HTTP(S) resource into a partial file. Resumable (what the partial file
// holds is kept on cancel and failure, and a later transfer continues with Range),
// optionally over several connections on disjoint ranges, and throttled.
class ZRHTTPTransfer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl url;
        QString partialFilePath;
        QByteArray referer;
        QList<QPair<QByteArray, QByteArray>> headers;
        // More than 1 splits the file into ranges when the server accepts them and splitting pays.
        int maximumConnections = 1;
        // A range is split for another connection only when each half keeps at least this much...
        qint64 minimumSplitBytes = 20 << 20;
        // ...and the rest would still take this long at the speed measured so far (0: split at once).
        int minimumSplitRemainingMs = 1500;
        // A connection that receives nothing for this long fails the transfer.
        int stallTimeoutMs = 30000;
        // Dropped, cut short or stalled responses are retried this many times without the file growing
        // past what it held before, then the transfer fails.
        int retryLimit = 4;
        // Doubles with each retry.
        int retryDelayMs = 250;
    };

    struct Result {
        enum class Kind {
            Success,
            ConnectionFailure,     // no connection, timeout, stalled, dropped and not resumable
            RetryableServerError,  // 5xx, 429, 408
            HTTPError,             // any other status >= 400
            LocalWriteError,       // the partial file cannot be written
            Cancelled,
        };
        Kind kind = Kind::Success;
        int httpStatus = 0;
        QString message;
    };

    // `network` and `throttle` are not owned and may be null. `network` (null: the engine's) gives the cookies,
    // the proxy and the hosts known to want HTTPS; the bytes go through ZRHTTPStreams, off this thread.
    ZRHTTPTransfer(Options options, QNetworkAccessManager* network, ZRBandwidthThrottle* throttle, QObject* parent = nullptr);
    ~ZRHTTPTransfer() override;

    void start();
    // Stops every connection and keeps the partial file; emits finished(Cancelled).
    void cancel();
    bool isRunning() const;

    qint64 bytesReceived() const;
    // -1 while unknown.
    qint64 totalBytes() const;
    // Smoothed over the last seconds.
    double bytesPerSecond() const;
    // Connections with a request under way.
    int connectionCount() const;
    // Running, and no response has come yet.
    bool isWaitingForConnection() const;
    QString contentType() const;
    // From Content-Disposition, when the server sends one.
    QString suggestedFileName() const;
    QUrl finalUrl() const;

    // Removes a partial file together with the state that a transfer keeps beside it.
    static void discardPartialFile(const QString& partialFilePath);
    static QString stateFilePath(const QString& partialFilePath);

Q_SIGNALS:
    // At most a few times a second.
    void progressChanged(qint64 received, qint64 total);
    void finished(const ZRHTTPTransfer::Result& result);

private:
    class Private;
    std::unique_ptr<Private> d;
};

Q_DECLARE_METATYPE(ZRHTTPTransfer::Result)
