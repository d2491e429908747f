/*
 * Answers HTTP requests on loopback from a table of routes, with deliberate faults where a route
 * asks for them. A Listener accepts sockets and gives each one a Connection, which parses a
 * request, logs it, looks up its route and streams the answer, one at a time. The public object
 * and the connections meet only in a shared State, whose mutex guards the routes and the log while
 * its counters are atomic. Either listen call must succeed before port() and url() are of use.
 */
#include "LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <optional>

namespace {
using Header = QPair<QByteArray, QByteArray>;
constexpr qint64 kChunkSize = 1 << 20;
// pump() stops queuing once this much is unsent. The check comes before each write, so the queue
// can pass the mark by up to one chunk.
constexpr qint64 kWriteHighWater = 4 << 20;
constexpr int kMaxHeaderBytes = 64 * 1024;
constexpr int kPacerIntervalMs = 20;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    // A route may carry any status number, so codes not listed still need some phrase.
    default: return "Status";
    }
}

// Both ends are inclusive, as in the HTTP header. They mean something only for Partial.
struct ByteRange {
    enum class Kind { Whole, Partial, Unsatisfiable } kind = Kind::Whole;
    qint64 first = 0;
    qint64 last = -1;
};

// One range of "bytes=a-b", "bytes=a-" or "bytes=-n"; anything else serves the whole body.
ByteRange parseRange(const QByteArray& header, qint64 size)
{
    ByteRange range;
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(','))
        return range;
    const QByteArray spec = value.mid(6).trimmed();
    const int dash = spec.indexOf('-');
    if (dash < 0)
        return range;
    bool firstOk = false;
    bool lastOk = false;
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();
    // The suffix form counts from the end: "bytes=-500" gives 500 to 999 of 1000 bytes, and 0 to
    // 199 of a 200-byte body, as the start is held at 0.
    if (firstText.isEmpty()) {
        const qint64 suffix = lastText.toLongLong(&lastOk);
        if (!lastOk || suffix < 0)
            return range;
        if (suffix == 0 || size == 0)
            return {ByteRange::Kind::Unsatisfiable};
        return {ByteRange::Kind::Partial, std::max<qint64>(0, size - suffix), size - 1};
    }
    const qint64 first = firstText.toLongLong(&firstOk);
    if (!firstOk || first < 0)
        return range;
    qint64 last = size - 1;
    if (!lastText.isEmpty()) {
        last = lastText.toLongLong(&lastOk);
        if (!lastOk || last < first)
            return range;
    }
    // With 1000 bytes, "bytes=1000-" starts past the end and is unsatisfiable, while
    // "bytes=900-2000" is cut to 900 to 999. An empty body can satisfy no start at all.
    if (first >= size)
        return {ByteRange::Kind::Unsatisfiable};
    return {ByteRange::Kind::Partial, first, std::min(last, size - 1)};
}

QByteArray routeHeader(const LoopbackHttpServer::Route& route, const QByteArray& name)
{
    // The first match wins, and an absent header gives an empty array, which callers treat as not
    // set.
    for (const auto& [key, value] : route.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// If-Range keeps the range only while the validator it names is still current.
bool ifRangeMatches(const LoopbackHttpServer::Route& route, const QByteArray& ifRange)
{
    if (ifRange.isEmpty())
        return true;
    // Validators are compared byte for byte, dates included. A route with neither header fails
    // every If-Range, so the whole body is sent.
    const QByteArray etag = routeHeader(route, "ETag");
    if (!etag.isEmpty() && ifRange == etag)
        return true;
    const QByteArray lastModified = routeHeader(route, "Last-Modified");
    return !lastModified.isEmpty() && ifRange == lastModified;
}
} // namespace

// Held through a shared pointer by the server, the listener and each connection, so it lives until
// the last of them is gone. The mutex covers the two path tables and the request log; the atomics
// are read without it.
class LoopbackHttpServer::State {
public:
    mutable QMutex mutex;
    QMap<QString, Route> routes;
    QSet<QString> droppedOnce;
    QList<Request> requests;
    std::atomic<int> connections{0};
    std::atomic<quint16> port{0};
    std::atomic<int> answering{0};
    std::atomic<int> mostAnswering{0};

    void beginAnswer()
    {
        const int now = ++answering;
        int most = mostAnswering;
        // A failed exchange reloads `most`, so the loop ends once another thread has stored a
        // higher peak. With now 3 and most 2, losing to a thread that stored 4 makes 3 > 4 false,
        // and the 4 stays.
        while (now > most && !mostAnswering.compare_exchange_weak(most, now)) { }
    }
    void endAnswer() { --answering; }

    std::optional<Route> route(const QString& path) const
    {
        // The caller gets a copy, so an answer under way keeps its settings when the route is
        // replaced or removed.
        QMutexLocker lock(&mutex);
        const auto it = routes.constFind(path);
        return it == routes.constEnd() ? std::nullopt : std::optional<Route>(*it);
    }

    // True when this response should drop; a drop-once route drops only its first response.
    bool takeDrop(const QString& path, const Route& route)
    {
        // A negative count means the route has no drop. Otherwise the path is marked under the
        // lock, so that of several parallel connections just one gets the single drop.
        if (route.dropAfterBytes < 0)
            return false;
        if (route.dropAlways)
            return true;
        QMutexLocker lock(&mutex);
        if (droppedOnce.contains(path))
            return false;
        droppedOnce.insert(path);
        return true;
    }
};

namespace {

// Serves one client socket. Input gathers in m_input, one request at a time is taken from it, and
// pump() sends the answer in steps, driven by bytesWritten and, for limited rates, by the pacer.
// It deletes itself when the socket disconnects.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, std::shared_ptr<LoopbackHttpServer::State> state, QObject* parent)
        : QObject(parent)
        , m_socket(socket)
        , m_state(std::move(state))
    {
        // A pending socket starts out as a child of the QTcpServer; the new parent ties its life
        // to this object instead.
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, &Connection::readRequests);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::pump);
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        m_pacer.setInterval(kPacerIntervalMs);
        connect(&m_pacer, &QTimer::timeout, this, &Connection::refillAllowance);
    }

    // A client that leaves in the middle of an answer must still be taken off the count of running
    // answers.
    ~Connection() override { setResponding(false); }

private:
    void readRequests()
    {
        m_input += m_socket->readAll();
        nextRequest();
    }

    void nextRequest()
    {
        // Requests sent ahead stay in m_input until finishResponse() comes back here.
        if (m_responding)
            return;
        const int end = m_input.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_input.size() > kMaxHeaderBytes)
                m_socket->abort();
            return;
        }
        const QList<QByteArray> lines = m_input.left(end).split('\n');
        // Stays 0 when the header is missing or is not a number, and the request then has no body.
        qint64 bodyLength = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:"))
                bodyLength = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        // The whole body first: tests read what was posted.
        if (m_input.size() < end + 4 + bodyLength)
            return;
        // Nothing is taken from the buffer before this point, so each early return above lets the
        // next readyRead parse the same bytes again. The 4 is the length of the blank line that
        // ends the headers.
        m_input.remove(0, end + 4);
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 2) {
            m_socket->abort();
            return;
        }
        LoopbackHttpServer::Request request;
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        // "/a?x=1" gives the path "/a". Percent escapes are not decoded, so a route must be
        // registered in the form the client sends.
        request.path = QString::fromUtf8(request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                              : request.target.indexOf('?')));
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes. When a name
        // repeats, the last value stays.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        request.body = m_input.left(bodyLength);
        m_input.remove(0, bodyLength);
        {
            // The lock ends with this block because State::route() takes the same mutex, which is
            // not recursive.
            QMutexLocker lock(&m_state->mutex);
            m_state->requests.append(request);
        }
        // Set before the delay, so the wait counts as answering and holds back the next request.
        setResponding(true);
        m_closeAfter = request.header("connection").toLower() == "close";
        const std::optional<LoopbackHttpServer::Route> route = m_state->route(request.path);
        // With `this` as context the timer is dropped if the connection goes away first. The
        // lambda keeps its own copies of request and route.
        if (route && route->delayMs > 0)
            QTimer::singleShot(route->delayMs, this, [this, request, route] { respond(request, route); });
        else
            respond(request, route);
    }

    void respond(const LoopbackHttpServer::Request& request, const std::optional<LoopbackHttpServer::Route>& route)
    {
        const bool head = request.method == "HEAD";
        // The order sets which setting wins: a refused HEAD comes before a redirect, and a
        // redirect before a status. Ranges, rate limits, drops and stalls apply only to a route
        // that gets as far as startBody().
        if (!route) {
            sendSimple(404, "text/plain", "not found", head, {});
            return;
        }
        if (head && route->refuseHead) {
            sendSimple(405, "text/plain", {}, true, {{"Allow", "GET"}});
            return;
        }
        if (!route->redirectTo.isEmpty()) {
            const QUrl target = QUrl(route->redirectTo).isRelative()
                ? QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_state->port.load()).arg(route->redirectTo))
                : QUrl(route->redirectTo);
            sendSimple(route->redirectStatus, "text/plain", {}, head, {{"Location", target.toEncoded()}});
            return;
        }
        if (route->status != 200) {
            sendSimple(route->status, route->contentType, route->body, head, route->headers);
            return;
        }
        startBody(request, *route, head);
    }

    void sendSimple(int status, const QByteArray& contentType, const QByteArray& body, bool head,
                    const QList<QPair<QByteArray, QByteArray>>& headers)
    {
        m_memoryBody = body;
        m_file.reset();
        m_position = 0;
        // A HEAD answer sends no body, yet the headers below still announce the full size.
        m_remaining = head ? 0 : body.size();
        m_sent = 0;
        // The fields outlive one answer on a kept-alive connection, so limits and faults of the
        // previous one are switched off here.
        m_dropAt = -1;
        m_stallAt = -1;
        m_rate = 0;
        m_closeAfterBody = false;
        writeHead(status, contentType, body.size(), headers);
        pump();
    }

    void startBody(const LoopbackHttpServer::Request& request, const LoopbackHttpServer::Route& route, bool head)
    {
        m_file.reset();
        m_memoryBody.clear();
        qint64 size = route.body.size();
        if (!route.filePath.isEmpty()) {
            m_file = std::make_unique<QFile>(route.filePath);
            // The file is opened for each request, so a missing one shows up as a 500 answer.
            if (!m_file->open(QIODevice::ReadOnly)) {
                sendSimple(500, "text/plain", "unreadable", head, {});
                return;
            }
            size = m_file->size();
        } else {
            m_memoryBody = route.body;
        }
        ByteRange range;
        // Whenever the range is not used, it stays Whole and the answer is a plain 200.
        if (route.acceptsRanges && request.headers.contains("range") && ifRangeMatches(route, request.header("if-range")))
            range = parseRange(request.header("range"), size);
        if (range.kind == ByteRange::Kind::Unsatisfiable) {
            m_file.reset();
            QList<QPair<QByteArray, QByteArray>> headers = route.headers;
            headers.append(Header("Content-Range", "bytes */" + QByteArray::number(size)));
            sendSimple(416, "text/plain", {}, head, headers);
            return;
        }
        QList<QPair<QByteArray, QByteArray>> headers = route.headers;
        if (route.acceptsRanges)
            headers.append(Header("Accept-Ranges", "bytes"));
        int status = 200;
        m_position = 0;
        qint64 length = size;
        if (range.kind == ByteRange::Kind::Partial) {
            status = 206;
            m_position = range.first;
            // Both ends count: 100 to 199 is 100 bytes.
            length = range.last - range.first + 1;
            headers.append(Header("Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                      + QByteArray::number(range.last) + '/' + QByteArray::number(size)));
        }
        m_remaining = head ? 0 : length;
        m_sent = 0;
        // Testing `head` first keeps a HEAD request from using up a route's single drop.
        m_dropAt = !head && m_state->takeDrop(request.path, route) ? route.dropAfterBytes : -1;
        m_stallAt = head ? -1 : route.stallAfterBytes;
        m_rate = route.bytesPerSecond;
        // The first tick's share is available at once: 100000 bytes per second gives 100000 * 20 /
        // 1000 = 2000 bytes.
        m_allowance = m_rate > 0 ? m_rate * kPacerIntervalMs / 1000 : 0;
        if (m_file && m_position > 0)
            m_file->seek(m_position);
        // After a body shorter than announced, the client would wait for the rest, so the
        // connection has to close. With 1000 bytes and 50 extra, 1050 are announced and 1000 sent.
        m_closeAfterBody = !head && route.announcedExtraBytes > 0;
        writeHead(status, route.contentType, length + route.announcedExtraBytes, headers);
        // Started before pump(), which may finish the whole answer at once and then has to stop
        // the timer.
        if (m_rate > 0 && m_remaining > 0)
            m_pacer.start();
        pump();
    }

    void writeHead(int status, const QByteArray& contentType, qint64 length,
                   const QList<QPair<QByteArray, QByteArray>>& headers)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        if (!contentType.isEmpty())
            head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        for (const auto& [name, value] : headers)
            head += name + ": " + value + "\r\n";
        head += m_closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        head += "\r\n";
        m_socket->write(head);
    }

    void refillAllowance()
    {
        // Whole-number division gives 0 for rates under 50, and the minimum of 1 keeps those
        // moving.
        const qint64 step = std::max<qint64>(1, m_rate * kPacerIntervalMs / 1000);
        // Unused allowance builds up to five ticks at most, so a client that paused gets a limited
        // burst: 10000 bytes at a step of 2000.
        m_allowance = std::min(m_allowance + step, std::max<qint64>(step * 5, 1));
        pump();
    }

    void pump()
    {
        if (!m_responding || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        // When the queue is full the loop just ends, and bytesWritten calls pump() again as it
        // drains.
        while (m_remaining > 0 && m_socket->bytesToWrite() < kWriteHighWater) {
            qint64 n = std::min(m_remaining, kChunkSize);
            if (m_rate > 0)
                n = std::min(n, m_allowance);
            if (m_dropAt >= 0)
                n = std::min(n, m_dropAt - m_sent);
            if (m_stallAt >= 0)
                n = std::min(n, m_stallAt - m_sent);
            // Must come before the n <= 0 test. At the drop point n is 0, and returning there
            // would leave the connection open like a stall. A drop point at or past the end of the
            // body has no effect, as the loop ends first.
            if (m_dropAt >= 0 && m_sent >= m_dropAt) {
                // Whatever was written still reaches the client, then the connection ends early.
                m_pacer.stop();
                setResponding(false);
                m_socket->disconnectFromHost();
                return;
            }
            // Either the allowance is used up and the pacer will call again, or the stall point is
            // reached, where no later call gets further.
            if (n <= 0)
                return;
            if (!writeBody(n)) {
                m_socket->abort();
                return;
            }
            if (m_rate > 0)
                m_allowance -= n;
        }
        // An answer is finished once the socket has taken all of it, which can be before the
        // client has received it.
        if (m_remaining == 0 && m_socket->bytesToWrite() < kWriteHighWater)
            finishResponse();
    }

    bool writeBody(qint64 n)
    {
        // A file advances by its own read position, set by the seek in startBody(), while the
        // memory body is indexed with m_position. A short read, as from a file that has shrunk,
        // makes pump() abort, since the announced length can no longer be met.
        if (m_file) {
            m_buffer.resize(n);
            if (m_file->read(m_buffer.data(), n) != n)
                return false;
            m_socket->write(m_buffer.constData(), n);
        } else {
            m_socket->write(m_memoryBody.constData() + m_position, n);
        }
        m_position += n;
        m_remaining -= n;
        m_sent += n;
        return true;
    }

    void finishResponse()
    {
        m_pacer.stop();
        m_file.reset();
        m_memoryBody.clear();
        setResponding(false);
        if (m_closeAfter || m_closeAfterBody) {
            m_socket->disconnectFromHost();
            return;
        }
        // The next request may already be in m_input, where no new readyRead would announce it.
        // Going through the event loop keeps a run of such requests from nesting calls ever
        // deeper.
        QTimer::singleShot(0, this, &Connection::nextRequest);
    }

    void setResponding(bool responding)
    {
        // Makes repeated calls harmless to the shared count: each begin is matched by one end,
        // though a drop, a finish and the destructor all report one.
        if (responding == m_responding)
            return;
        m_responding = responding;
        if (responding)
            m_state->beginAnswer();
        else
            m_state->endAnswer();
    }

    QTcpSocket* m_socket;
    std::shared_ptr<LoopbackHttpServer::State> m_state;
    QByteArray m_input;
    bool m_responding = false;
    bool m_closeAfter = false;
    bool m_closeAfterBody = false;
    QByteArray m_memoryBody;
    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    // m_position is an offset in the full content and m_sent counts from the start of this answer.
    // For bytes 100 to 199 they begin at 100 and 0, so drop and stall points are relative to the
    // range.
    qint64 m_position = 0;
    qint64 m_remaining = 0;
    qint64 m_sent = 0;
    // -1 turns a drop or stall off; 0 is a valid point, right after the headers.
    qint64 m_dropAt = -1;
    qint64 m_stallAt = -1;
    qint64 m_rate = 0;
    qint64 m_allowance = 0;
    QTimer m_pacer;
};

// Owns the listening socket and is the parent of the connections, so deleting it ends them all.
// The QTcpServer is made its child so that moveToThread() takes it along.
class Listener : public QObject {
public:
    explicit Listener(std::shared_ptr<LoopbackHttpServer::State> state)
        : m_state(std::move(state))
        , m_server(this)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                ++m_state->connections;
                new Connection(socket, m_state, this);
            }
        });
    }

    bool listen()
    {
        // Port 0 lets the system choose a free port, which is then published through the atomic
        // for other threads.
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        m_state->port = m_server.serverPort();
        return true;
    }

private:
    std::shared_ptr<LoopbackHttpServer::State> m_state;
    QTcpServer m_server;
};
} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    if (m_thread) {
        // Sockets and timers have to be destroyed on the thread they live on. The blocking call
        // returns only after that is done, so the event loop must still be running and may be
        // stopped only afterwards. It would deadlock if made from the server's own thread.
        QObject* listener = m_listener;
        QMetaObject::invokeMethod(listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    } else {
        delete m_listener;
    }
}

bool LoopbackHttpServer::listen()
{
    auto* listener = new Listener(m_state);
    // Stored before the result is known, so the destructor also frees a listener that failed to
    // bind.
    m_listener = listener;
    return listener->listen();
}

bool LoopbackHttpServer::listenOnOwnThread()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("LoopbackHttpServer"));
    m_thread->start();
    auto* listener = new Listener(m_state);
    // Moved before it listens, so that the sockets are created on the new thread. It has no
    // parent, which moveToThread() requires.
    listener->moveToThread(m_thread);
    m_listener = listener;
    bool listening = false;
    // Blocking until the call has run is what makes the reference to the local `listening` valid.
    QMetaObject::invokeMethod(listener, [listener, &listening] { listening = listener->listen(); },
                              Qt::BlockingQueuedConnection);
    return listening;
}

// Stays 0 until a listen call has succeeded.
quint16 LoopbackHttpServer::port() const { return m_state->port; }

QUrl LoopbackHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpServer::setRoute(const QString& path, const Route& route)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.insert(path, route);
    // Setting a path again arms its single drop anew.
    m_state->droppedOnce.remove(path);
}

void LoopbackHttpServer::serveBytes(const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    Route route;
    route.body = body;
    route.contentType = contentType;
    setRoute(path, route);
}

void LoopbackHttpServer::serveFile(const QString& path, const QString& filePath, const QByteArray& contentType)
{
    Route route;
    route.filePath = filePath;
    route.contentType = contentType;
    setRoute(path, route);
}

void LoopbackHttpServer::removeRoute(const QString& path)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.remove(path);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests(const QString& path) const
{
    QList<Request> matching;
    // The other overload locks and returns a copy. Holding the mutex here as well would deadlock.
    for (const Request& request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void LoopbackHttpServer::clearRequests()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->requests.clear();
}

int LoopbackHttpServer::connectionCount() const { return m_state->connections; }

// This peak only rises; clearRequests() leaves it as it is.
int LoopbackHttpServer::mostAnsweredAtOnce() const { return m_state->mostAnswering; }
