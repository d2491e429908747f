#include "TrovikCore/transfer/ZRHTTPTransfer.h"

#include "TrovikCore/transfer/ZRBandwidthThrottle.h"
#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"
#include "TrovikCore/transfer/ZRHTTPTransferState.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "ZRCore/ZRLocalization.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {
// Bounded reads keep memory flat and let TCP push back on the server while throttled.
constexpr qint64 kReplyBufferSize = 512 * 1024;
constexpr qint64 kReadPiece = 256 * 1024;
// More would queue inside the manager and look stalled.
constexpr int kMaximumParallelConnections = ZRNetworkAccess::connectionsPerHostAndManager;
// Another connection must save more than a few of its own set-up times to be worth opening.
constexpr qint64 kSplitSetupFactor = 4;
constexpr int kProgressIntervalMs = 250;
constexpr int kStateSaveIntervalMs = 1000;
constexpr double kSpeedSmoothing = 0.25;

using Kind = ZRHTTPTransfer::Result::Kind;

bool isRetryableStatus(int status) { return status >= 500 || status == 429 || status == 408; }
} // namespace

class ZRHTTPTransfer::Private {
public:
    struct Segment {
        qint64 position = 0; // next byte to write
        qint64 end = -1;     // exclusive; -1 while the total is unknown
        int owner = -1;
        qint64 remaining() const { return end < 0 ? std::numeric_limits<qint64>::max() : end - position; }
    };

    struct Connection {
        QNetworkReply* reply = nullptr;
        int segment = -1;
        qint64 requestStart = 0;
        bool headersSeen = false;
        bool discardBody = false;
        bool networkDone = false;
        bool stalled = false;
        bool primary = false;
        QElapsedTimer lastActivity;
    };

    Private(ZRHTTPTransfer* transfer, Options transferOptions, QNetworkAccessManager* manager, ZRBandwidthThrottle* bandwidth)
        : q(transfer)
        , options(std::move(transferOptions))
        , network(manager)
        , pooled(!manager)
        , throttle(bandwidth)
        , file(options.partialFilePath)
    {
    }

    ZRHTTPTransfer* q;
    Options options;
    QNetworkAccessManager* network;
    const bool pooled;
    bool holdsPooledManager = false;
    QPointer<ZRBandwidthThrottle> throttle;
    QFile file;
    ZRHTTPTransferState state;
    std::vector<Segment> segments;
    std::map<int, Connection> connections;
    int nextConnectionId = 0;
    int connectionLimit = 1;
    int pooledConnections = 0;
    int epoch = 0;
    // Retries since the file last held more than ever before; a server that cuts every response at
    // the same place must not be asked forever.
    int failures = 0;
    qint64 progressMark = 0;
    QElapsedTimer sinceStart;
    qint64 firstResponseMs = -1;
    bool throttledSinceLastTick = false;
    // Refused by the throttle: reads wait for its wake-up instead of asking again on every arrival.
    bool waitingForBudget = false;
    bool running = false;
    bool rangesAccepted = false;
    bool restartedFresh = false;
    bool stateDirty = false;
    QString contentType;
    QString suggestedFileName;
    QUrl finalUrl;
    QByteArray buffer;
    QTimer progressTimer;
    QTimer stateTimer;
    QTimer stallTimer;
    QElapsedTimer speedClock;
    qint64 speedBytes = 0;
    double speed = -1;
    qint64 lastReportedBytes = -1;

    void start();
    void startConnection(int id);
    void onHeaders(int id);
    void takeResponseDetails(const QNetworkReply* reply);
    void drain(int id);
    void complete(int id);
    void segmentDone(int id);
    void retry(int id, const QString& reason);
    void restartWith(int id);
    void restartFresh();
    void spawnConnections(int count);
    void considerSplitting();
    bool splitPays() const;
    bool assignWork(int id);
    bool writeAt(qint64 position, const char* data, qint64 size);
    QString writeErrorText(qint64 unwritten) const;
    bool wholeFileWritten() const;
    void releasePooledManager();
    void checkStalls();
    void reportProgress(bool force);
    bool saveState();
    void releaseReply(Connection& connection);
    void abortAll();
    void finish(Kind kind, int status = 0, const QString& message = {}, bool immediately = false);
    void failWritingLater();
    int activeConnections() const;
    bool allComplete() const;
};

void ZRHTTPTransfer::Private::start()
{
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        running = true;
        failWritingLater();
        return;
    }
    running = true;
    ++epoch;
    const qint64 size = file.size();
    const bool hasStateFile = QFile::exists(ZRHTTPTransferState::pathFor(options.partialFilePath));
    std::optional<ZRHTTPTransferState> saved = ZRHTTPTransferState::load(options.partialFilePath);
    // Spans the file cannot hold mean the state belongs to another file.
    if (saved && !saved->completed.isEmpty() && saved->completed.last().second > size)
        saved.reset();
    state = saved.value_or(ZRHTTPTransferState{});
    if (!saved && hasStateFile) {
        // A file that had a state may have been grown to its full size with holes, so its size proves nothing.
        if (!file.resize(0)) {
            failWritingLater();
            return;
        }
    } else if (!saved) {
        // Without a state the file was written front to back by one connection.
        state.markCompleted(0, size);
    }
    state.url = options.url;
    segments.clear();
    connections.clear();
    for (const ZRHTTPTransferState::Span& span : state.missing())
        segments.push_back({span.first, span.second});
    if (segments.empty()) {
        QTimer::singleShot(0, q, [this] {
            if (wholeFileWritten())
                finish(Kind::Success);
            else
                finish(Kind::ConnectionFailure, 0, Localized("The partial file is shorter than its saved state says."));
        });
        return;
    }
    connectionLimit = std::clamp(options.maximumConnections, 1, kMaximumParallelConnections);
    if (pooled && !holdsPooledManager) {
        pooledConnections = connectionLimit;
        network = ZRNetworkAccess::acquireTransferManager(options.url, pooledConnections);
        holdsPooledManager = true;
    }
    failures = 0;
    progressMark = state.completedBytes();
    firstResponseMs = -1;
    sinceStart.start();
    speed = -1;
    speedClock.start();
    speedBytes = state.completedBytes();
    progressTimer.start(kProgressIntervalMs);
    stateTimer.start(kStateSaveIntervalMs);
    stallTimer.start(std::clamp(options.stallTimeoutMs / 4, 20, 1000));
    const int id = nextConnectionId++;
    connections[id].primary = true;
    connections[id].segment = 0;
    segments[0].owner = id;
    startConnection(id);
}

void ZRHTTPTransfer::Private::startConnection(int id)
{
    Connection& connection = connections[id];
    const Segment& segment = segments[connection.segment];
    QNetworkRequest request(options.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Parallel ranges need parallel connections, which HTTP/2 would fold into one.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, ZRNetworkAccess::userAgent());
    if (!options.referer.isEmpty())
        request.setRawHeader("Referer", options.referer);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);
    // Offsets are offsets into the stored bytes, so no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    const bool lastSegment = segment.end < 0 || segment.end == state.total;
    if (segment.position > 0 || !lastSegment || connectionLimit > 1) {
        QByteArray range = "bytes=" + QByteArray::number(segment.position) + '-';
        if (!lastSegment)
            range += QByteArray::number(segment.end - 1);
        request.setRawHeader("Range", range);
        if (segment.position > 0 && !state.validator.isEmpty())
            request.setRawHeader("If-Range", state.validator);
    }
    connection.requestStart = segment.position;
    connection.headersSeen = false;
    connection.discardBody = false;
    connection.networkDone = false;
    connection.stalled = false;
    connection.lastActivity.start();
    connection.reply = network->get(request);
    connection.reply->setReadBufferSize(kReplyBufferSize);
    QObject::connect(connection.reply, &QNetworkReply::readyRead, q, [this, id] { drain(id); });
    QObject::connect(connection.reply, &QNetworkReply::finished, q, [this, id] {
        connections[id].networkDone = true;
        drain(id);
    });
}

void ZRHTTPTransfer::Private::onHeaders(int id)
{
    Connection& connection = connections[id];
    connection.headersSeen = true;
    QNetworkReply* reply = connection.reply;
    const int status = ZRHTTPTransferHeaders::httpStatus(reply);
    if (status >= 400 || reply->error() != QNetworkReply::NoError) {
        connection.discardBody = true;
        return;
    }
    const QByteArray validator = ZRHTTPTransferHeaders::rangeValidator(reply);
    Segment& segment = segments[connection.segment];
    if (status == 206) {
        const auto range = ZRHTTPTransferHeaders::parseContentRange(reply->rawHeader("Content-Range"));
        const bool changed = !state.validator.isEmpty() && !validator.isEmpty() && validator != state.validator;
        if (!range || range->first != connection.requestStart || changed
            || (state.total >= 0 && range->total >= 0 && range->total != state.total)) {
            restartFresh();
            return;
        }
        rangesAccepted = true;
        if (state.total < 0)
            state.total = range->total;
    } else if (connection.requestStart > 0 || state.completedBytes() > 0) {
        // The server sent the whole body: what we hold may be stale, so start over with it.
        restartWith(id);
        return;
    } else {
        state.total = ZRHTTPTransferHeaders::contentLength(reply);
    }
    if (segment.end < 0)
        segment.end = state.total;
    if (!validator.isEmpty())
        state.validator = validator;
    if (connection.primary) {
        takeResponseDetails(reply);
        if (firstResponseMs < 0)
            firstResponseMs = sinceStart.elapsed();
        considerSplitting();
    }
}

void ZRHTTPTransfer::Private::takeResponseDetails(const QNetworkReply* reply)
{
    contentType = ZRHTTPTransferHeaders::normalizedContentType(reply->rawHeader("Content-Type"));
    suggestedFileName = ZRHTTPTransferHeaders::fileNameFromContentDisposition(reply->rawHeader("Content-Disposition"));
    finalUrl = reply->url();
}

void ZRHTTPTransfer::Private::drain(int id)
{
    if (!running)
        return;
    const int startEpoch = epoch;
    Connection& connection = connections[id];
    QNetworkReply* reply = connection.reply;
    if (!reply)
        return;
    if (!connection.headersSeen) {
        // A wake-up from the throttle can come before the response has; without its status it would
        // pass for a whole body and the ranges already held would be thrown away for it.
        if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            if (connection.networkDone)
                complete(id);
            return;
        }
        onHeaders(id);
        if (epoch != startEpoch || !running || connection.reply != reply)
            return;
    }
    if (connection.discardBody) {
        reply->readAll();
    } else if (!waitingForBudget) {
        while (true) {
            Segment& segment = segments[connection.segment];
            if (segment.remaining() <= 0) {
                segmentDone(id);
                return;
            }
            const qint64 wanted = std::min({reply->bytesAvailable(), kReadPiece, segment.remaining()});
            if (wanted <= 0)
                break;
            const qint64 granted = throttle ? throttle->request(q, wanted) : wanted;
            if (granted < wanted)
                throttledSinceLastTick = true;
            if (granted <= 0) {
                waitingForBudget = true;
                return;
            }
            buffer.resize(granted);
            const qint64 read = reply->read(buffer.data(), granted);
            if (read <= 0)
                break;
            connection.lastActivity.restart();
            if (!writeAt(segment.position, buffer.constData(), read)) {
                finish(Kind::LocalWriteError, 0, writeErrorText(read));
                return;
            }
            state.markCompleted(segment.position, segment.position + read);
            segment.position += read;
            stateDirty = true;
        }
    }
    if (connection.networkDone && reply->bytesAvailable() == 0)
        complete(id);
}

void ZRHTTPTransfer::Private::complete(int id)
{
    Connection& connection = connections[id];
    QNetworkReply* reply = connection.reply;
    const int status = ZRHTTPTransferHeaders::httpStatus(reply);
    Segment& segment = segments[connection.segment];
    if (status == 416) {
        const auto range = ZRHTTPTransferHeaders::parseContentRange(reply->rawHeader("Content-Range"));
        // Asking past the end of a file we already hold whole.
        if (range && range->total == segment.position && segment.end < 0) {
            state.total = range->total;
            segment.end = range->total;
            segmentDone(id);
        } else {
            restartFresh();
        }
        return;
    }
    if (status >= 400) {
        // A server refusing an extra connection leaves its range to the others.
        if ((status == 429 || status == 503) && !connection.primary && activeConnections() > 1) {
            segment.owner = -1;
            releaseReply(connection);
            connection.segment = -1;
            connectionLimit = std::max(1, activeConnections());
            return;
        }
        const QString message = QStringLiteral("HTTP %1").arg(status);
        finish(isRetryableStatus(status) ? Kind::RetryableServerError : Kind::HTTPError, status, message);
        return;
    }
    if (reply->error() == QNetworkReply::NoError) {
        if (segment.end < 0) {
            segment.end = segment.position;
            state.total = segment.position;
        }
        if (segment.remaining() <= 0) {
            segmentDone(id);
            return;
        }
    }
    retry(id, connection.stalled ? QStringLiteral("The connection stalled") : reply->errorString());
}

void ZRHTTPTransfer::Private::segmentDone(int id)
{
    Connection& connection = connections[id];
    segments[connection.segment].owner = -1;
    releaseReply(connection);
    connection.segment = -1;
    if (allComplete()) {
        // Only a file holding every byte the server announced is done; anything less is for a retry.
        if (wholeFileWritten())
            finish(Kind::Success);
        else
            finish(Kind::ConnectionFailure, 0, Localized("The download ended before the whole file was received."));
        return;
    }
    if (assignWork(id))
        startConnection(id);
}

// An idle connection takes a range nobody holds, or half of the largest one still running.
bool ZRHTTPTransfer::Private::assignWork(int id)
{
    Connection& connection = connections[id];
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].owner < 0 && segments[i].remaining() > 0) {
            segments[i].owner = id;
            connection.segment = int(i);
            return true;
        }
    }
    if (!rangesAccepted || state.total < 0 || activeConnections() >= connectionLimit)
        return false;
    auto largest = std::max_element(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
        return a.remaining() < b.remaining();
    });
    if (largest == segments.end() || largest->end < 0 || largest->remaining() < 2 * options.minimumSplitBytes)
        return false;
    const qint64 middle = largest->position + largest->remaining() / 2;
    const qint64 end = largest->end;
    largest->end = middle;
    segments.push_back({middle, end, id});
    connection.segment = int(segments.size() - 1);
    return true;
}

void ZRHTTPTransfer::Private::considerSplitting()
{
    if (!splitPays())
        return;
    spawnConnections(options.minimumSplitRemainingMs <= 0 ? connectionLimit : 1);
}

// A file gets another connection only when the rest, at the speed it is coming in, would take long enough
// that opening one saves time; small files and throttled transfers stay on the connection they have.
bool ZRHTTPTransfer::Private::splitPays() const
{
    if (!running || !rangesAccepted || state.total <= 0 || activeConnections() >= connectionLimit)
        return false;
    const bool splittable = std::any_of(segments.begin(), segments.end(), [this](const Segment& segment) {
        return segment.end >= 0 && segment.remaining() >= 2 * options.minimumSplitBytes;
    });
    if (!splittable)
        return false;
    if (options.minimumSplitRemainingMs <= 0)
        return true;
    if (speed <= 0 || throttledSinceLastTick)
        return false;
    const double remainingMs = 1000.0 * double(state.total - state.completedBytes()) / speed;
    return remainingMs >= double(std::max<qint64>(options.minimumSplitRemainingMs, kSplitSetupFactor * firstResponseMs));
}

void ZRHTTPTransfer::Private::spawnConnections(int count)
{
    // The state names the total before the file grows to it, so a resumed file is never mistaken for a whole one;
    // without a state on disk the file stays sequential on this one connection.
    if (!saveState())
        return;
    if (file.size() < state.total && !file.resize(state.total)) {
        finish(Kind::LocalWriteError, 0, writeErrorText(state.total - file.size()));
        return;
    }
    for (int added = 0; added < count && activeConnections() < connectionLimit; ++added) {
        const int id = nextConnectionId++;
        if (!assignWork(id)) {
            connections.erase(id);
            break;
        }
        startConnection(id);
    }
}

void ZRHTTPTransfer::Private::retry(int id, const QString& reason)
{
    Connection& connection = connections[id];
    releaseReply(connection);
    const qint64 held = state.completedBytes();
    if (held > progressMark) {
        progressMark = held;
        failures = 0;
    }
    if (++failures > options.retryLimit) {
        finish(Kind::ConnectionFailure, 0, reason);
        return;
    }
    const int delay = options.retryDelayMs << std::min(failures - 1, 6);
    const int startEpoch = epoch;
    QTimer::singleShot(delay, q, [this, id, startEpoch] {
        if (running && epoch == startEpoch && connections.count(id) && connections[id].segment >= 0)
            startConnection(id);
    });
}

void ZRHTTPTransfer::Private::restartWith(int id)
{
    // Keep this reply, which carries the body from its first byte, and drop everything else.
    for (auto& [otherId, other] : connections) {
        if (otherId != id)
            releaseReply(other);
    }
    std::erase_if(connections, [id](const auto& entry) { return entry.first != id; });
    if (!file.resize(0)) {
        finish(Kind::LocalWriteError, 0, writeErrorText(0));
        return;
    }
    Connection& connection = connections[id];
    QNetworkReply* reply = connection.reply;
    state.completed.clear();
    state.validator = ZRHTTPTransferHeaders::rangeValidator(reply);
    state.total = ZRHTTPTransferHeaders::contentLength(reply);
    rangesAccepted = false;
    connectionLimit = 1;
    segments = {{0, state.total, id}};
    connection.segment = 0;
    connection.requestStart = 0;
    connection.primary = true;
    takeResponseDetails(reply);
    stateDirty = true;
}

void ZRHTTPTransfer::Private::restartFresh()
{
    if (restartedFresh) {
        finish(Kind::ConnectionFailure, 0, QStringLiteral("The file changed on the server during the download"));
        return;
    }
    restartedFresh = true;
    abortAll();
    ++epoch;
    connections.clear();
    if (!file.resize(0)) {
        finish(Kind::LocalWriteError, 0, writeErrorText(0));
        return;
    }
    state.completed.clear();
    state.total = -1;
    state.validator.clear();
    rangesAccepted = false;
    segments = {{0, -1, 0}};
    const int id = nextConnectionId++;
    segments[0].owner = id;
    connections[id].segment = 0;
    connections[id].primary = true;
    stateDirty = true;
    startConnection(id);
}

void ZRHTTPTransfer::Private::checkStalls()
{
    std::vector<int> stalled;
    for (auto& [id, connection] : connections) {
        if (!connection.reply || connection.networkDone)
            continue;
        // Bytes waiting for the throttle are not a stall.
        if (connection.reply->bytesAvailable() > 0)
            connection.lastActivity.restart();
        else if (connection.lastActivity.elapsed() > options.stallTimeoutMs)
            stalled.push_back(id);
    }
    for (int id : stalled) {
        if (!running || !connections.count(id) || !connections[id].reply)
            continue;
        Connection& connection = connections[id];
        connection.stalled = true;
        releaseReply(connection);
        retry(id, QStringLiteral("The connection stalled"));
    }
}

void ZRHTTPTransfer::Private::reportProgress(bool force)
{
    const qint64 received = state.completedBytes();
    const qint64 elapsed = speedClock.restart();
    if (elapsed > 0) {
        const double instant = double(received - speedBytes) * 1000.0 / double(elapsed);
        speed = speed < 0 ? instant : speed + kSpeedSmoothing * (instant - speed);
    }
    speedBytes = received;
    if (force || received != lastReportedBytes) {
        lastReportedBytes = received;
        Q_EMIT q->progressChanged(received, state.total);
    }
    considerSplitting();
    throttledSinceLastTick = false;
}

bool ZRHTTPTransfer::Private::writeAt(qint64 position, const char* data, qint64 size)
{
    // Sequential writes need no seek.
    if (file.pos() != position && !file.seek(position))
        return false;
    // A short write is not an error yet: the next one says why the disk took no more.
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

QString ZRHTTPTransfer::Private::writeErrorText(qint64 unwritten) const
{
    const QStorageInfo volume(QFileInfo(options.partialFilePath).absolutePath());
    const bool full = file.error() == QFileDevice::ResourceError
        || (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < std::max<qint64>(unwritten, 1));
    if (full)
        return Localized("There is not enough free space on the disk.");
    return file.errorString();
}

bool ZRHTTPTransfer::Private::wholeFileWritten() const
{
    if (state.total < 0)
        return true;
    return state.missing().isEmpty() && state.completedBytes() == state.total && file.size() >= state.total;
}

void ZRHTTPTransfer::Private::releasePooledManager()
{
    if (!holdsPooledManager)
        return;
    holdsPooledManager = false;
    ZRNetworkAccess::releaseTransferManager(network, options.url, pooledConnections);
}

bool ZRHTTPTransfer::Private::saveState()
{
    stateDirty = false;
    return state.save(options.partialFilePath);
}

void ZRHTTPTransfer::Private::releaseReply(Connection& connection)
{
    if (!connection.reply)
        return;
    QNetworkReply* reply = connection.reply;
    connection.reply = nullptr;
    QObject::disconnect(reply, nullptr, q, nullptr);
    reply->abort();
    reply->deleteLater();
}

void ZRHTTPTransfer::Private::abortAll()
{
    for (auto& [id, connection] : connections)
        releaseReply(connection);
}

void ZRHTTPTransfer::Private::finish(Kind kind, int status, const QString& message, bool immediately)
{
    if (!running)
        return;
    running = false;
    ++epoch;
    abortAll();
    connections.clear();
    progressTimer.stop();
    stateTimer.stop();
    stallTimer.stop();
    if (throttle)
        throttle->unregister(q);
    releasePooledManager();
    if (kind == Kind::Success) {
        if (state.total >= 0 && file.size() != state.total)
            file.resize(state.total);
        ZRHTTPTransferState::remove(options.partialFilePath);
    } else if (file.isOpen() && state.completedBytes() > 0) {
        saveState();
    }
    file.close();
    Result result;
    result.kind = kind;
    result.httpStatus = status;
    result.message = message;
    if (immediately) {
        reportProgress(true);
        Q_EMIT q->finished(result);
        return;
    }
    // Reported from the event loop, so a receiver may delete the transfer at once.
    QTimer::singleShot(0, q, [this, result] {
        reportProgress(true);
        Q_EMIT q->finished(result);
    });
}

// From start(), which reports nothing before it returns.
void ZRHTTPTransfer::Private::failWritingLater()
{
    const QString message = writeErrorText(0);
    QTimer::singleShot(0, q, [this, message] { finish(Kind::LocalWriteError, 0, message); });
}

int ZRHTTPTransfer::Private::activeConnections() const
{
    return int(std::count_if(connections.begin(), connections.end(),
                             [](const auto& entry) { return entry.second.segment >= 0; }));
}

bool ZRHTTPTransfer::Private::allComplete() const
{
    return std::all_of(segments.begin(), segments.end(), [](const Segment& s) { return s.remaining() <= 0; });
}

ZRHTTPTransfer::ZRHTTPTransfer(Options options, QNetworkAccessManager* network, ZRBandwidthThrottle* throttle, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this, std::move(options), network, throttle))
{
    qRegisterMetaType<ZRHTTPTransfer::Result>();
    connect(&d->progressTimer, &QTimer::timeout, this, [this] { d->reportProgress(false); });
    connect(&d->stateTimer, &QTimer::timeout, this, [this] {
        if (d->stateDirty)
            d->saveState();
    });
    connect(&d->stallTimer, &QTimer::timeout, this, [this] { d->checkStalls(); });
    if (d->throttle) {
        const auto drainAll = [this] {
            d->waitingForBudget = false;
            std::vector<int> ids;
            for (const auto& [id, connection] : d->connections)
                ids.push_back(id);
            const int startEpoch = d->epoch;
            for (int id : ids) {
                if (d->epoch == startEpoch && d->connections.count(id))
                    d->drain(id);
            }
        };
        connect(d->throttle, &ZRBandwidthThrottle::budgetAvailable, this, drainAll);
        connect(d->throttle, &ZRBandwidthThrottle::budgetAvailableFor, this, [this, drainAll](const void* client) {
            if (client == this)
                drainAll();
        });
    }
}

ZRHTTPTransfer::~ZRHTTPTransfer()
{
    if (d->running) {
        d->abortAll();
        if (d->file.isOpen() && d->state.completedBytes() > 0)
            d->saveState();
    }
    d->releasePooledManager();
}

void ZRHTTPTransfer::start()
{
    if (!d->running)
        d->start();
}

void ZRHTTPTransfer::cancel()
{
    if (!d->running)
        return;
    d->finish(Result::Kind::Cancelled, 0, QStringLiteral("Cancelled"), true);
}

bool ZRHTTPTransfer::isRunning() const { return d->running; }
qint64 ZRHTTPTransfer::bytesReceived() const { return d->state.completedBytes(); }
qint64 ZRHTTPTransfer::totalBytes() const { return d->state.total; }
double ZRHTTPTransfer::bytesPerSecond() const { return std::max(d->speed, 0.0); }
int ZRHTTPTransfer::connectionCount() const { return d->running ? d->activeConnections() : 0; }
bool ZRHTTPTransfer::isWaitingForConnection() const { return d->running && d->firstResponseMs < 0 && d->state.completedBytes() == 0; }
QString ZRHTTPTransfer::contentType() const { return d->contentType; }
QString ZRHTTPTransfer::suggestedFileName() const { return d->suggestedFileName; }
QUrl ZRHTTPTransfer::finalUrl() const { return d->finalUrl; }

void ZRHTTPTransfer::discardPartialFile(const QString& partialFilePath)
{
    QFile::remove(partialFilePath);
    ZRHTTPTransferState::remove(partialFilePath);
}

QString ZRHTTPTransfer::stateFilePath(const QString& partialFilePath)
{
    return ZRHTTPTransferState::pathFor(partialFilePath);
}
