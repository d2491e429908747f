#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class ZRBandwidthThrottle;
class ZRHTTPStreams;

// One GET whose body goes straight into a file on the streams' own thread, so the bytes never cross
// threads; this object (on the thread that opened it) hears only of the response and, a few times a
// second, how far the file holds the body.
class ZRHTTPStream : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Case-insensitive; the first of several.
        QByteArray header(const QByteArray& name) const;
        QList<QByteArray> values(const QByteArray& name) const;
    };

    enum class Outcome {
        Complete,   // the body came whole, or as far as the end it was given
        Failed,     // the connection failed or was cut short
        DiskFull,
        WriteFailed,
    };

    ~ZRHTTPStream() override;

    // The body waits for this: it goes into the file from `offset` and stops before `end` (-1: all of it).
    void writeBody(qint64 offset, qint64 end);
    // A later, nearer end (another connection took the rest).
    void setEnd(qint64 end);
    // Stops the stream at once (deleting it does too): nothing reaches the file after this returns.
    void close();
    // Held back by the throttle, which is no stall.
    bool waitsForBudget() const;

Q_SIGNALS:
    void responded(const ZRHTTPStream::Response& response);
    // The file holds the body up to `position` (exclusive).
    void wrote(qint64 position);
    void ended(ZRHTTPStream::Outcome outcome, const QString& message);

private:
    friend class ZRHTTPStreams;
    ZRHTTPStream(ZRHTTPStreams* streams, int id);
    QPointer<ZRHTTPStreams> m_streams;
    int m_id;
};

// Where streams come from: the real one runs libcurl on a thread of its own.
class ZRHTTPStreams : public QObject {
    Q_OBJECT
public:
    struct Request {
        QUrl url;
        // Every header to send, cookies included.
        QList<QPair<QByteArray, QByteArray>> headers;
        QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        // Duplicated, so the caller's own may be closed at any time.
        int fileDescriptor = -1;
        // Not owned; must outlive the stream. Null: unthrottled.
        ZRBandwidthThrottle* throttle = nullptr;
        const void* throttleClient = nullptr;
    };

    static ZRHTTPStreams& shared();
    ~ZRHTTPStreams() override;

    // Closing (deleting) the stream stops it; nothing is written into the file after that returns.
    std::unique_ptr<ZRHTTPStream> open(const Request& request);

protected:
    explicit ZRHTTPStreams(QObject* parent);
    virtual void start(int id, const Request& request) = 0;
    virtual void writeBody(int id, qint64 offset, qint64 end) = 0;
    virtual void setEnd(int id, qint64 end) = 0;
    virtual void close(int id) = 0;
    virtual bool waitsForBudget(int id) const = 0;

    // From any thread: events reach their stream on this object's thread, and none after it closed.
    void postResponse(int id, const ZRHTTPStream::Response& response);
    void postWrote(int id, qint64 position);
    void postEnded(int id, ZRHTTPStream::Outcome outcome, const QString& message);

private:
    friend class ZRHTTPStream;
    void forget(int id);
    QHash<int, ZRHTTPStream*> m_open;
    int m_nextId = 1;
};

Q_DECLARE_METATYPE(ZRHTTPStream::Response)
