#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>

class QThread;

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. Serves registered
// routes (bytes or a file) with single-range support, keep-alive, and faults on demand:
// redirects, status codes, slow bodies, dropped or stalled connections, bodies shorter than announced,
// refused HEAD.
// Routes and the request log may be used from any thread; the sockets live either on
// the thread that calls listen() or, with listenOnOwnThread(), on a thread of their own.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Route {
        QByteArray body;                 // served when filePath is empty
        QString filePath;                // read in pieces, never loaded whole
        QByteArray contentType = "application/octet-stream";
        bool acceptsRanges = true;       // false: Range is ignored and no Accept-Ranges is sent
        int status = 200;                // anything but 200 is sent as is, with the body
        QString redirectTo;              // a path on this server or an absolute URL
        int redirectStatus = 302;
        QList<QPair<QByteArray, QByteArray>> headers; // ETag and Last-Modified also drive If-Range
        qint64 bytesPerSecond = 0;       // 0: as fast as the socket takes it
        qint64 dropAfterBytes = -1;      // close the connection after this many body bytes
        bool dropAlways = false;         // false: only the first response drops
        qint64 stallAfterBytes = -1;     // stop sending (connection stays open) after this many body bytes
        qint64 announcedExtraBytes = 0;  // Content-Length claims this many more bytes than are sent, then the connection closes
        bool refuseHead = false;         // HEAD gets 405
        int delayMs = 0;                 // wait before answering
    };

    struct Request {
        QByteArray method;
        QString path;                    // without the query
        QByteArray target;               // as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // Random port on 127.0.0.1; false when the socket cannot be bound.
    bool listen();
    bool listenOnOwnThread();
    quint16 port() const;
    QUrl url(const QString& path) const;

    void setRoute(const QString& path, const Route& route);
    void serveBytes(const QString& path, const QByteArray& body, const QByteArray& contentType = "application/octet-stream");
    void serveFile(const QString& path, const QString& filePath, const QByteArray& contentType = "application/octet-stream");
    void removeRoute(const QString& path);

    QList<Request> requests() const;
    QList<Request> requests(const QString& path) const;
    void clearRequests();
    // Connections accepted since start.
    int connectionCount() const;
    // The most requests being answered at the same moment (a route's wait before answering included).
    int mostAnsweredAtOnce() const;

    class State;

private:
    std::shared_ptr<State> m_state;
    QObject* m_listener = nullptr;
    QThread* m_thread = nullptr;
};
