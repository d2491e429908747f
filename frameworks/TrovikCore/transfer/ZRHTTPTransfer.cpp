/*
 * Downloads one file into a partial file over one or more HTTP connections, resuming from a saved
 * record of the spans already held. The missing bytes are divided into segments; a connection owns
 * one segment at a time, and the streams write its body straight into the file while the code here
 * handles their events and keeps the books. A first connection learns whether the server honours
 * ranges, and only then may segments be split among more connections. Timers drive progress,
 * saving and stall checks. Each ending goes through finish(), except destruction, which stops the
 * streams and saves without a signal.
 */
#include "TrovikCore/transfer/ZRHTTPTransfer.h"

#include "TrovikCore/transfer/ZRBandwidthThrottle.h"
#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"
#include "TrovikCore/transfer/ZRHTTPTransferState.h"
#include "TrovikCore/transfer/ZRHTTPStreams.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "ZRCore/ZRLocalization.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHstsPolicy>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {
// Connections per download; servers tend to refuse more from one client.
constexpr int kMaximumParallelConnections = 6;
// As many as Qt follows.
constexpr int kMaximumRedirects = 50;
// Another connection must save more than a few of its own set-up times to be worth opening.
constexpr qint64 kSplitSetupFactor = 4;
// This tick also refreshes the speed and reconsiders splitting, so it sets how fast extra
// connections can be added.
constexpr int kProgressIntervalMs = 250;
constexpr int kStateSaveIntervalMs = 1000;
// Weight of the newest sample: with a speed of 1000 and a new reading of 2000 the result is 1250.
constexpr double kSpeedSmoothing = 0.25;

using Kind = ZRHTTPTransfer::Result::Kind;

// Sorts a failure for the caller only. The transfer does not repeat a request after one of these
// statuses; it finishes with a kind that says another try may help.
bool isRetryableStatus(int status) { return status >= 500 || status == 429 || status == 408; }
bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }
// Only a 2xx body is the file; a redirect without a target or any other answer is not (0: no response).
bool isFailureStatus(int status) { return status >= 300 || (status > 0 && status < 200); }

// Later values replace earlier ones of the same name, as QNetworkRequest::setRawHeader does.
void setHeader(QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name, const QByteArray& value)
{
    // Removing before appending keeps one entry per name whatever its case, which is what lets
    // requestFor() override a header by setting it later.
    headers.removeIf([&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({ name, value });
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}
} // namespace

// The bookkeeping behind one transfer. Connections refer to segments by index and segments to
// connections by id, and the two must agree: a segment with an owner is the one that owner's entry
// names. Segments are appended or replaced as a whole, not erased singly, so an index stays good
// until a restart.
class ZRHTTPTransfer::Private {
public:
    // A stretch of the file still to be fetched. With position 400 and end 1000 there are 600
    // bytes left; a finished segment stays in the list with nothing left. While the end is unknown
    // the remainder counts as the largest possible number, so the segment cannot pass for
    // finished.
    struct Segment {
        qint64 position = 0; // next byte to write
        qint64 end = -1;     // exclusive; -1 while the total is unknown
        // Id of the connection holding this segment; -1 leaves it free for assignWork() to hand
        // out.
        int owner = -1;
        qint64 remaining() const { return end < 0 ? std::numeric_limits<qint64>::max() : end - position; }
    };

    // One worker, which lives on through redirects, retries and successive segments; the stream in
    // it is replaced for each request.
    struct Connection {
        std::unique_ptr<ZRHTTPStream> stream;
        // Index into segments, or -1 when idle. An index survives the vector growing, which a
        // pointer would not.
        int segment = -1;
        // The first byte asked for. A 206 must start exactly here, or its bytes would land at the
        // wrong offset.
        qint64 requestStart = 0;
        // Where this request is now, after the redirects it followed.
        QUrl url;
        int redirects = 0;
        bool responded = false;
        ZRHTTPStream::Response response;
        bool ended = false;
        ZRHTTPStream::Outcome outcome = ZRHTTPStream::Outcome::Complete;
        QString message;
        bool stalled = false;
        // The connection whose headers describe the file and whose refusal ends the transfer.
        // Others may be turned away without harm as long as another is active.
        bool primary = false;
        QElapsedTimer lastActivity;
    };

    Private(ZRHTTPTransfer* transfer, Options transferOptions, QNetworkAccessManager* manager, ZRBandwidthThrottle* bandwidth)
        : q(transfer)
        , options(std::move(transferOptions))
        , network(manager ? manager : ZRNetworkAccess::manager())
        , throttle(bandwidth)
        , file(options.partialFilePath)
    {
    }

    ZRHTTPTransfer* q;
    Options options;
    // Cookies, proxy and known secure hosts come from here; the bytes go through ZRHTTPStreams.
    QPointer<QNetworkAccessManager> network;
    QPointer<ZRBandwidthThrottle> throttle;
    // Used here for opening, sizing and closing; the body is written by the streams through its
    // descriptor.
    QFile file;
    // Which spans the file holds, the total and the validator: what a later resume is built on.
    ZRHTTPTransferState state;
    std::vector<Segment> segments;
    // A map, because adding an entry leaves references to the others valid, and methods keep such
    // references while connections are added.
    std::map<int, Connection> connections;
    // Not reset by start(), so a late timer cannot mistake a new connection for an old one with
    // the same id.
    int nextConnectionId = 0;
    // Starts from the options and only shrinks during a run: to what the server tolerates after a
    // refusal, or to 1 when the body has to come whole.
    int connectionLimit = 1;
    // Raised by start(), startOver() and finish(). A retry timer remembers the value it was set
    // under and does nothing if it has changed.
    int epoch = 0;
    // Retries since the file last held more than ever before; a server that cuts every response at
    // the same place must not be asked forever.
    int failures = 0;
    // The most bytes held at the last failure that followed progress; retry() clears the failure
    // count only when this is exceeded.
    qint64 progressMark = 0;
    QElapsedTimer sinceStart;
    qint64 firstResponseMs = -1;
    // A speed measured while throttled says nothing about the server, so splitPays() declines when
    // this is set.
    bool throttledSinceLastTick = false;
    bool running = false;
    // Set by a 206 that passed its checks; without it no segment is split.
    bool rangesAccepted = false;
    bool restartedFresh = false;
    // The server encoded the body anyway: it is asked for whole from now on.
    bool encodedBody = false;
    bool stateDirty = false;
    QString contentType;
    QString suggestedFileName;
    QUrl finalUrl;
    QTimer progressTimer;
    QTimer stateTimer;
    QTimer stallTimer;
    QElapsedTimer speedClock;
    qint64 speedBytes = 0;
    double speed = -1;
    qint64 lastReportedBytes = -1;

    void start();
    void startConnection(int id);
    void openStream(int id);
    ZRHTTPStreams::Request requestFor(const Connection& connection) const;
    QNetworkProxy proxyFor(const QUrl& url) const;
    QUrl securedByKnownHosts(const QUrl& url) const;
    void learnFromResponse(const QUrl& url, const ZRHTTPStream::Response& response);
    void onResponse(int id, const ZRHTTPStream::Response& response);
    void onWrote(int id, qint64 position);
    void onEnded(int id, ZRHTTPStream::Outcome outcome, const QString& message);
    void takeResponseDetails(const Connection& connection);
    void complete(int id);
    void segmentDone(int id);
    void retry(int id, const QString& reason);
    void restartWith(int id);
    void restartFresh();
    void startOver();
    void spawnConnections(int count);
    void considerSplitting();
    bool splitPays() const;
    bool assignWork(int id);
    QString writeErrorText(qint64 unwritten) const;
    bool wholeFileWritten() const;
    void noteThrottling();
    void checkStalls();
    void reportProgress(bool force);
    bool saveState();
    void releaseStream(Connection& connection);
    void abortAll();
    void finish(Kind kind, int status = 0, const QString& message = {}, bool immediately = false);
    void failWritingLater();
    int activeConnections() const;
    bool allComplete() const;
};

void ZRHTTPTransfer::Private::start()
{
    // Unbuffered, since the streams write through the same file's descriptor and a buffer here
    // could hold a different view of it.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        // Set before the failure is queued, because finish() ignores calls while nothing is
        // running.
        running = true;
        failWritingLater();
        return;
    }
    running = true;
    ++epoch;
    encodedBody = false;
    const qint64 size = file.size();
    const bool hasStateFile = QFile::exists(ZRHTTPTransferState::pathFor(options.partialFilePath));
    std::optional<ZRHTTPTransferState> saved = ZRHTTPTransferState::load(options.partialFilePath);
    // Spans the file cannot hold mean the state belongs to another file.
    if (saved && !saved->completed.isEmpty() && saved->completed.last().second > size)
        saved.reset();
    state = saved.value_or(ZRHTTPTransferState{});
    // Three cases: a usable state is resumed as it stands; a state file that could not be used
    // empties the partial file; with no state file at all the size is trusted, so a file of 100
    // bytes counts as holding bytes 0 to 100.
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
        // Nothing is missing, but the result waits for the event loop so that start() returns
        // first. A cancel() in between clears running, and this finish() then does nothing.
        QTimer::singleShot(0, q, [this] {
            if (wholeFileWritten())
                finish(Kind::Success);
            else
                finish(Kind::ConnectionFailure, 0, Localized("The partial file is shorter than its saved state says."));
        });
        return;
    }
    // A setting of 10 becomes 6, and 0 becomes 1.
    connectionLimit = std::clamp(options.maximumConnections, 1, kMaximumParallelConnections);
    failures = 0;
    // Bytes held from an earlier run are the baseline here and for speedBytes below, so resuming
    // counts neither as progress that forgives failures nor as a burst of speed.
    progressMark = state.completedBytes();
    firstResponseMs = -1;
    sinceStart.start();
    speed = -1;
    speedClock.start();
    speedBytes = state.completedBytes();
    progressTimer.start(kProgressIntervalMs);
    stateTimer.start(kStateSaveIntervalMs);
    // Checked at a quarter of the timeout, within 20 ms and one second: a timeout of 200 ms is
    // checked every 50 ms, one of 30 seconds every second.
    stallTimer.start(std::clamp(options.stallTimeoutMs / 4, 20, 1000));
    // One connection starts on the first gap, even if the saved state has several. The other
    // segments stay unowned until it has finished its own or more connections are opened.
    const int id = nextConnectionId++;
    connections[id].primary = true;
    connections[id].segment = 0;
    segments[0].owner = id;
    startConnection(id);
}

// Begins a request for the connection's segment, which must be set. It goes back to the original
// address, not the last redirect target, so each retry follows the redirects afresh, and it
// continues at the segment's current position, so bytes already held are not fetched again.
void ZRHTTPTransfer::Private::startConnection(int id)
{
    Connection& connection = connections[id];
    connection.requestStart = segments[connection.segment].position;
    connection.url = options.url;
    connection.redirects = 0;
    openStream(id);
}

// Opens one request, either the first or the next hop of a redirect. What belongs to a single
// response is reset here; the redirect count and requestStart are left alone because they span the
// hops.
void ZRHTTPTransfer::Private::openStream(int id)
{
    Connection& connection = connections[id];
    connection.url = securedByKnownHosts(connection.url);
    connection.responded = false;
    connection.response = {};
    connection.ended = false;
    connection.outcome = ZRHTTPStream::Outcome::Complete;
    connection.message.clear();
    connection.stalled = false;
    connection.lastActivity.start();
    connection.stream = ZRHTTPStreams::shared().open(requestFor(connection));
    ZRHTTPStream* stream = connection.stream.get();
    // The handlers capture the id and look the connection up again, since its entry may be gone by
    // the time a signal arrives.
    QObject::connect(stream, &ZRHTTPStream::responded, q, [this, id](const ZRHTTPStream::Response& response) { onResponse(id, response); });
    QObject::connect(stream, &ZRHTTPStream::wrote, q, [this, id](qint64 position) { onWrote(id, position); });
    QObject::connect(stream, &ZRHTTPStream::ended, q, [this, id](ZRHTTPStream::Outcome outcome, const QString& message) {
        onEnded(id, outcome, message);
    });
}

// Builds the headers in order of precedence, later ones replacing earlier ones: defaults, then the
// caller's, then those the transfer depends on. A caller can therefore change the user agent but
// not the requested encoding, and its Range is replaced whenever the transfer sets its own.
ZRHTTPStreams::Request ZRHTTPTransfer::Private::requestFor(const Connection& connection) const
{
    const Segment& segment = segments[connection.segment];
    ZRHTTPStreams::Request request;
    request.url = connection.url;
    auto& headers = request.headers;
    setHeader(headers, "User-Agent", ZRNetworkAccess::userAgent());
    if (!options.referer.isEmpty())
        setHeader(headers, "Referer", options.referer);
    // The caller's credentials go only where it asked; a redirect to another origin gets the jar's cookies for there.
    const bool asked = ZRHTTPTransferHeaders::sameOrigin(connection.url, securedByKnownHosts(options.url));
    for (const auto& [name, value] : options.headers) {
        if (asked || !ZRHTTPTransferHeaders::carriesCredentials(name))
            setHeader(headers, name, value);
    }
    // Offsets are offsets into the stored bytes, so the body is asked for as it is.
    setHeader(headers, "Accept-Encoding", "identity");
    const bool lastSegment = segment.end < 0 || segment.end == state.total;
    // A range is asked for even from byte 0 when several connections are allowed, because a 206 in
    // answer is what proves that splitting works. A new download limited to one connection goes
    // without.
    if (!encodedBody && (segment.position > 0 || !lastSegment || connectionLimit > 1)) {
        // HTTP ranges include their last byte: a segment from 100 to 200 in a file of 1000 becomes
        // "bytes=100-199", while the last one, from 800 to 1000, is left open as "bytes=800-".
        QByteArray range = "bytes=" + QByteArray::number(segment.position) + '-';
        if (!lastSegment)
            range += QByteArray::number(segment.end - 1);
        setHeader(headers, "Range", range);
        // If the file has changed, the server answers with a 200 and the whole new body instead of
        // a part, and onResponse() starts over with that reply.
        if (segment.position > 0 && !state.validator.isEmpty())
            setHeader(headers, "If-Range", state.validator);
    }
    // Cookies the engine passed stand; otherwise the jar's for this hop.
    if (network && network->cookieJar() && !hasHeader(headers, "Cookie")) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie& cookie : network->cookieJar()->cookiesForUrl(connection.url))
            pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
        if (!pairs.isEmpty())
            setHeader(headers, "Cookie", pairs.join("; "));
    }
    request.proxy = proxyFor(connection.url);
    request.fileDescriptor = file.handle();
    request.throttle = throttle;
    // The same key that finish() unregisters with, so the connections of one transfer count as one
    // client.
    request.throttleClient = q;
    return request;
}

// The proxy the manager would use: its own, else its factory's or the application's (the system's by default).
QNetworkProxy ZRHTTPTransfer::Private::proxyFor(const QUrl& url) const
{
    // DefaultProxy means the manager was given no proxy of its own.
    if (network && network->proxy().type() != QNetworkProxy::DefaultProxy)
        return network->proxy();
    const QNetworkProxyQuery query(url);
    const QList<QNetworkProxy> proxies = network && network->proxyFactory() ? network->proxyFactory()->queryProxy(query)
                                                                            : QNetworkProxyFactory::proxyForQuery(query);
    // The first kind listed below wins. Other kinds are passed over, and a list with none of these
    // means a direct connection.
    for (const QNetworkProxy& proxy : proxies) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
        case QNetworkProxy::Socks5Proxy:
            return proxy;
        default:
            break;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// A host known to want HTTPS only gets HTTPS, as the manager would do.
QUrl ZRHTTPTransfer::Private::securedByKnownHosts(const QUrl& url) const
{
    if (!network || !network->isStrictTransportSecurityEnabled() || url.scheme() != QLatin1String("http"))
        return url;
    const QString host = url.host().toLower();
    for (const QHstsPolicy& policy : network->strictTransportSecurityHosts()) {
        const QString known = policy.host().toLower();
        // The dot before the known name keeps the match on a label boundary: "b.c" with subdomains
        // covers "a.b.c" but not "ab.c".
        if (policy.isExpired() || !(host == known || (policy.includesSubDomains() && host.endsWith(QLatin1Char('.') + known))))
            continue;
        QUrl secure = url;
        secure.setScheme(QStringLiteral("https"));
        // An explicit port 80 would speak TLS to the plain port. Another explicit port is kept,
        // and an absent one follows the new scheme.
        if (secure.port() == 80)
            secure.setPort(443);
        return secure;
    }
    return url;
}

// What the manager keeps from a response: its cookies and whether the host wants HTTPS only.
void ZRHTTPTransfer::Private::learnFromResponse(const QUrl& url, const ZRHTTPStream::Response& response)
{
    // Runs for redirects and error answers as well as for the file itself, so a cookie set on the
    // way is there when the next hop's request is built.
    if (!network)
        return;
    if (QNetworkCookieJar* jar = network->cookieJar()) {
        QList<QNetworkCookie> cookies;
        for (const QByteArray& value : response.values("Set-Cookie"))
            cookies += QNetworkCookie::parseCookies(value);
        if (!cookies.isEmpty())
            jar->setCookiesFromUrl(cookies, url);
    }
    const QByteArray secureOnly = response.header("Strict-Transport-Security");
    // The policy counts only when it came over HTTPS; over plain HTTP anyone on the path could
    // have written it.
    if (secureOnly.isEmpty() || url.scheme() != QLatin1String("https") || !network->isStrictTransportSecurityEnabled())
        return;
    qint64 maximumAge = -1;
    bool subdomains = false;
    for (QByteArray directive : secureOnly.split(';')) {
        directive = directive.trimmed().toLower();
        // The value may be quoted, so max-age="600" gives 600.
        if (directive.startsWith("max-age="))
            maximumAge = directive.mid(8).replace('"', QByteArray()).toLongLong();
        else if (directive == "includesubdomains")
            subdomains = true;
    }
    // Still -1 when no max-age was sent, and then nothing is stored. A max-age of 0 gives a policy
    // that expires at once.
    if (maximumAge >= 0) {
        const QHstsPolicy::PolicyFlags flags = subdomains ? QHstsPolicy::IncludeSubDomains : QHstsPolicy::PolicyFlags();
        network->addStrictTransportSecurityHosts({ QHstsPolicy(QDateTime::currentDateTimeUtc().addSecs(maximumAge), flags, url.host()) });
    }
}

// Decides what to do with a response before any of its body reaches the file: follow a redirect,
// give up, start over, or let the body flow. Several branches drop this connection or the whole
// list, which is why they return without touching the references again.
void ZRHTTPTransfer::Private::onResponse(int id, const ZRHTTPStream::Response& response)
{
    // The id is tested first because connections[id] would create an entry for one that is gone.
    if (!running || !connections.count(id))
        return;
    Connection& connection = connections[id];
    connection.responded = true;
    connection.response = response;
    connection.lastActivity.restart();
    learnFromResponse(connection.url, response);
    const int status = response.status;
    const QByteArray location = response.header("Location");
    if (isRedirect(status) && !location.isEmpty()) {
        const QUrl target = connection.url.resolved(QUrl::fromEncoded(location));
        const bool web = target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https");
        // Never from HTTPS to plain HTTP.
        const bool lessSafe = connection.url.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http");
        releaseStream(connection);
        // The count is raised last, so only acceptable targets use it up; the fiftieth redirect is
        // followed and the next is not.
        if (!web || lessSafe || ++connection.redirects > kMaximumRedirects) {
            retry(id, lessSafe ? QStringLiteral("Insecure redirect") : QStringLiteral("Too many or unsupported redirects"));
            return;
        }
        connection.url = target;
        openStream(id);
        return;
    }
    if (isFailureStatus(status)) {
        releaseStream(connection);
        // The released stream will report no end of its own, so complete() is called here with the
        // status.
        connection.ended = true;
        complete(id);
        return;
    }
    // A body encoded although identity was asked for reaches the file decoded (curl undoes it), so neither
    // its Content-Length nor any range of the encoded bytes says anything about the file.
    const bool encoded = ZRHTTPTransferHeaders::isContentEncoded(response.header("Content-Encoding"));
    // The offsets of such a part count encoded bytes and cannot be placed in the decoded file. The
    // first time, the file is asked for again without a range; with that already tried, the
    // transfer fails instead of looping.
    if (encoded && status == 206) {
        releaseStream(connection);
        if (encodedBody) {
            finish(Kind::ConnectionFailure, 0, QStringLiteral("The server sent part of a compressed body it was not asked for"));
            return;
        }
        encodedBody = true;
        startOver();
        return;
    }
    const QByteArray validator = ZRHTTPTransferHeaders::rangeValidator(response.header("ETag"), response.header("Last-Modified"));
    if (status == 206) {
        const auto range = ZRHTTPTransferHeaders::parseContentRange(response.header("Content-Range"));
        // Proves a change only when both sides have a validator; a server that sends none is
        // judged by offset and total.
        const bool changed = !state.validator.isEmpty() && !validator.isEmpty() && validator != state.validator;
        // A part starting at 0 when 500 was asked for, or naming a total of 900 where 1000 was
        // known, would mix two files or misplace bytes.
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
        // A failed truncation has finished the transfer and emptied connections, so the reference
        // above must not be used any more.
        if (!running)
            return;
    } else {
        state.total = ZRHTTPTransferHeaders::contentLength(response.header("Content-Length"));
    }
    // Taken only now, because restartWith() replaces the whole segment list.
    Segment& segment = segments[connection.segment];
    if (encoded) {
        // One connection, to the body's end, and no resume within it.
        encodedBody = true;
        state.total = -1;
        segment.end = -1;
        connectionLimit = 1;
    }
    // An open segment gets its end once the total is known; it stays -1 when the server gave no
    // length.
    if (segment.end < 0)
        segment.end = state.total;
    if (!validator.isEmpty())
        state.validator = validator;
    // The body is held back until this call, so nothing reaches the file before the checks above.
    // The segment has not moved since the request, so a part is written where it was asked from.
    connection.stream->writeBody(segment.position, segment.end);
    if (connection.primary) {
        takeResponseDetails(connection);
        // Measured from start() and including redirects and retries, this stands in for the cost
        // of setting up another connection.
        if (firstResponseMs < 0)
            firstResponseMs = sinceStart.elapsed();
        // Kept last: it can append segments, which invalidates the segment reference, or end the
        // transfer when the file cannot grow.
        considerSplitting();
    }
}

void ZRHTTPTransfer::Private::takeResponseDetails(const Connection& connection)
{
    // Kept outside the connection, since the values are still asked for after the connections have
    // been cleared.
    contentType = ZRHTTPTransferHeaders::normalizedContentType(connection.response.header("Content-Type"));
    suggestedFileName = ZRHTTPTransferHeaders::fileNameFromContentDisposition(connection.response.header("Content-Disposition"));
    finalUrl = connection.url;
}

// The file holds this connection's body up to `position`.
void ZRHTTPTransfer::Private::onWrote(int id, qint64 position)
{
    // Turns a stream's position into held bytes. The state and the segment move together here, so
    // what is saved matches where a retry resumes.
    if (!running || !connections.count(id))
        return;
    Connection& connection = connections[id];
    if (connection.segment < 0)
        return;
    Segment& segment = segments[connection.segment];
    connection.lastActivity.restart();
    // A split may have lowered the end while this report was on its way. With the end now 600, a
    // report of 650 counts only up to 600; the rest belongs to the segment that took over from
    // there.
    const qint64 upTo = segment.end >= 0 ? std::min(position, segment.end) : position;
    if (upTo > segment.position) {
        state.markCompleted(segment.position, upTo);
        segment.position = upTo;
        stateDirty = true;
    }
    if (segment.end >= 0 && segment.remaining() <= 0)
        segmentDone(id);
}

void ZRHTTPTransfer::Private::onEnded(int id, ZRHTTPStream::Outcome outcome, const QString& message)
{
    if (!running || !connections.count(id))
        return;
    Connection& connection = connections[id];
    connection.ended = true;
    connection.outcome = outcome;
    connection.message = message;
    // A disk error ends the whole transfer at once, as the other connections write to the same
    // file.
    if (outcome == ZRHTTPStream::Outcome::DiskFull) {
        finish(Kind::LocalWriteError, 0, Localized("There is not enough free space on the disk."));
        return;
    }
    if (outcome == ZRHTTPStream::Outcome::WriteFailed) {
        finish(Kind::LocalWriteError, 0, message);
        return;
    }
    // An idle connection has already handed its segment back, so its end changes nothing.
    if (connection.segment >= 0)
        complete(id);
}

// Judges a request that is over, either refused by its status or ended by its stream, and passes
// on to segmentDone(), retry(), a restart or finish(). The connection must still hold a segment.
void ZRHTTPTransfer::Private::complete(int id)
{
    Connection& connection = connections[id];
    const int status = connection.responded ? connection.response.status : 0;
    Segment& segment = segments[connection.segment];
    if (status == 416) {
        const auto range = ZRHTTPTransferHeaders::parseContentRange(connection.response.header("Content-Range"));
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
    if (isFailureStatus(status)) {
        // A server refusing an extra connection leaves its range to the others.
        if ((status == 429 || status == 503) && !connection.primary && activeConnections() > 1) {
            segment.owner = -1;
            releaseStream(connection);
            connection.segment = -1;
            // Counted after this connection let go of its segment: one refusal out of six leaves a
            // limit of five, so the refused one is not simply opened again at the next tick.
            connectionLimit = std::max(1, activeConnections());
            return;
        }
        const QString message = QStringLiteral("HTTP %1").arg(status);
        finish(isRetryableStatus(status) ? Kind::RetryableServerError : Kind::HTTPError, status, message);
        return;
    }
    if (connection.responded && connection.outcome == ZRHTTPStream::Outcome::Complete) {
        // Without an announced length, the clean end of the body is the only sign of its size, so
        // the position reached becomes the total. When the end is known, a clean close short of it
        // falls through to a retry.
        if (segment.end < 0) {
            segment.end = segment.position;
            state.total = segment.position;
        }
        if (segment.remaining() <= 0) {
            segmentDone(id);
            return;
        }
    }
    QString reason = connection.message;
    if (connection.stalled)
        reason = QStringLiteral("The connection stalled");
    else if (reason.isEmpty())
        reason = QStringLiteral("The server closed the connection before the whole body was sent");
    retry(id, reason);
}

// Frees the finished segment, then either ends the transfer or gives this connection more to do.
// When there is nothing to take, the connection stays in the map, idle and uncounted.
void ZRHTTPTransfer::Private::segmentDone(int id)
{
    Connection& connection = connections[id];
    segments[connection.segment].owner = -1;
    releaseStream(connection);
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
    // This creates the entry for a new id; spawnConnections() relies on that and erases it again
    // when no work is found.
    Connection& connection = connections[id];
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].owner < 0 && segments[i].remaining() > 0) {
            segments[i].owner = id;
            connection.segment = int(i);
            return true;
        }
    }
    // The caller is idle here and so not part of the count. Unowned segments were offered above
    // without this test, because they need no split.
    if (!rangesAccepted || state.total < 0 || activeConnections() >= connectionLimit)
        return false;
    auto largest = std::max_element(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
        return a.remaining() < b.remaining();
    });
    // An open segment compares as the largest and is turned down here by its missing end. Asking
    // for twice the minimum keeps both halves at or above it.
    if (largest == segments.end() || largest->end < 0 || largest->remaining() < 2 * options.minimumSplitBytes)
        return false;
    // A segment at 400 with its end at 1000 has 600 left and is cut at 700: its owner keeps 400 to
    // 700 and the new connection takes 700 to 1000.
    const qint64 middle = largest->position + largest->remaining() / 2;
    const qint64 end = largest->end;
    largest->end = middle;
    // A running stream has to be told, or it would write on into the other half. An owner waiting
    // for a retry has no stream and reads the new end when it builds its next request.
    if (largest->owner >= 0 && connections.count(largest->owner) && connections[largest->owner].stream)
        connections[largest->owner].stream->setEnd(middle);
    // Appending may move the segments and invalidate the iterator, so its end was copied and its
    // owner dealt with beforehand.
    segments.push_back({middle, end, id});
    connection.segment = int(segments.size() - 1);
    return true;
}

void ZRHTTPTransfer::Private::considerSplitting()
{
    if (!splitPays())
        return;
    // Normally one connection at a time, so the next tick can judge by the speed the last one
    // brought. A threshold of 0 or less opens as many as the limit allows at once.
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
    // Before the first progress tick there is no speed to estimate from.
    if (speed <= 0 || throttledSinceLastTick)
        return false;
    // With 8000 bytes left at 1000 bytes a second, 8000 ms remain. If the first response took 500
    // ms, set-up asks for 2000 ms; with a configured minimum of 3000 ms the larger applies, and
    // splitting pays.
    const double remainingMs = 1000.0 * double(state.total - state.completedBytes()) / speed;
    return remainingMs >= double(std::max<qint64>(options.minimumSplitRemainingMs, kSplitSetupFactor * firstResponseMs));
}

void ZRHTTPTransfer::Private::spawnConnections(int count)
{
    // The state names the total before the file grows to it, so a resumed file is never mistaken for a whole one;
    // without a state on disk the file stays sequential on this one connection.
    if (!saveState())
        return;
    // Grown to full size so that connections can write at their own offsets; from here on the
    // file's size no longer shows how much of it is held.
    if (file.size() < state.total && !file.resize(state.total)) {
        finish(Kind::LocalWriteError, 0, writeErrorText(state.total - file.size()));
        return;
    }
    for (int added = 0; added < count && activeConnections() < connectionLimit; ++added) {
        const int id = nextConnectionId++;
        if (!assignWork(id)) {
            // Drops the empty entry assignWork() made for this id.
            connections.erase(id);
            break;
        }
        startConnection(id);
    }
}

// Schedules another attempt for a connection, which keeps its segment while it waits so that no
// other takes it. The failure count is shared by the connections, and progress on one clears it
// for the rest.
void ZRHTTPTransfer::Private::retry(int id, const QString& reason)
{
    Connection& connection = connections[id];
    releaseStream(connection);
    const qint64 held = state.completedBytes();
    if (held > progressMark) {
        progressMark = held;
        failures = 0;
    }
    // With a limit of 5, the sixth failure in a row without new bytes ends the transfer.
    if (++failures > options.retryLimit) {
        finish(Kind::ConnectionFailure, 0, reason);
        return;
    }
    // The wait doubles from one failure to the next and stops growing at 64 times the base: 1000
    // ms gives 1000, 2000, 4000 and at most 64000.
    const int delay = options.retryDelayMs << std::min(failures - 1, 6);
    const int startEpoch = epoch;
    QTimer::singleShot(delay, q, [this, id, startEpoch] {
        // The wait may outlast a cancel, a restart or the connection itself.
        if (running && epoch == startEpoch && connections.count(id) && connections[id].segment >= 0)
            startConnection(id);
    });
}

// Carries on with a reply that holds the whole file although only a part was wanted. It runs
// before this reply's body is released into the file, and the other streams are closed before the
// truncation, so no old bytes can land in the emptied file.
void ZRHTTPTransfer::Private::restartWith(int id)
{
    // Keep this reply, which carries the body from its first byte, and drop everything else.
    for (auto& [otherId, other] : connections) {
        if (otherId != id)
            releaseStream(other);
    }
    // The kept entry does not move, so the caller's reference to it survives. Retry timers of the
    // erased ones find their ids gone.
    std::erase_if(connections, [id](const auto& entry) { return entry.first != id; });
    if (!file.resize(0)) {
        finish(Kind::LocalWriteError, 0, writeErrorText(0));
        return;
    }
    Connection& connection = connections[id];
    const ZRHTTPStream::Response& response = connection.response;
    state.completed.clear();
    state.validator = ZRHTTPTransferHeaders::rangeValidator(response.header("ETag"), response.header("Last-Modified"));
    state.total = ZRHTTPTransferHeaders::contentLength(response.header("Content-Length"));
    rangesAccepted = false;
    // The server has just ignored a range, so the file stays on this connection.
    connectionLimit = 1;
    segments = {{0, state.total, id}};
    connection.segment = 0;
    connection.requestStart = 0;
    // The surviving reply may belong to an extra connection, which now speaks for the file.
    connection.primary = true;
    takeResponseDetails(connection);
    stateDirty = true;
}

void ZRHTTPTransfer::Private::restartFresh()
{
    // One fresh start is allowed. A second mismatch ends the transfer, so a file that keeps
    // changing cannot make it loop.
    if (restartedFresh) {
        finish(Kind::ConnectionFailure, 0, QStringLiteral("The file changed on the server during the download"));
        return;
    }
    restartedFresh = true;
    startOver();
}

// Everything held is dropped and the file is asked for again from its first byte.
void ZRHTTPTransfer::Private::startOver()
{
    // Streams are closed before the file is emptied, and the raised epoch disarms pending retries.
    // Clearing the map destroys the caller's connection too, so callers have to return right after
    // this.
    abortAll();
    ++epoch;
    connections.clear();
    if (!file.resize(0)) {
        finish(Kind::LocalWriteError, 0, writeErrorText(0));
        return;
    }
    state.completed.clear();
    state.total = -1;
    // An old validator would make the new file's first response look like yet another change.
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
    // Collected first and handled afterwards, because a retry that hits its limit clears the map
    // being walked.
    std::vector<int> stalled;
    for (auto& [id, connection] : connections) {
        if (!connection.stream || connection.ended)
            continue;
        // Waiting for the throttle is not a stall.
        if (connection.stream->waitsForBudget()) {
            throttledSinceLastTick = true;
            connection.lastActivity.restart();
        }
        else if (connection.lastActivity.elapsed() > options.stallTimeoutMs)
            stalled.push_back(id);
    }
    for (int id : stalled) {
        // An earlier entry in this list may have ended the transfer.
        if (!running || !connections.count(id) || !connections[id].stream)
            continue;
        Connection& connection = connections[id];
        connection.stalled = true;
        releaseStream(connection);
        retry(id, QStringLiteral("The connection stalled"));
    }
}

void ZRHTTPTransfer::Private::reportProgress(bool force)
{
    const qint64 received = state.completedBytes();
    const qint64 elapsed = speedClock.restart();
    // Two reports within the same millisecond would divide by zero, so the speed then stays as it
    // was.
    if (elapsed > 0) {
        // 500000 bytes in 250 ms read as 2000000 a second; a previous speed of 1000000 then moves
        // to 1250000. After a restart the held bytes drop and the reading can be negative, which
        // bytesPerSecond() reports as 0.
        const double instant = double(received - speedBytes) * 1000.0 / double(elapsed);
        speed = speed < 0 ? instant : speed + kSpeedSmoothing * (instant - speed);
    }
    speedBytes = received;
    if (force || received != lastReportedBytes) {
        lastReportedBytes = received;
        Q_EMIT q->progressChanged(received, state.total);
    }
    // Looked at before the split decision and cleared after it, so throttling seen by a stall
    // check since the last tick counts too. When called from finish(), running is already false
    // and no connection is opened.
    noteThrottling();
    considerSplitting();
    throttledSinceLastTick = false;
}

QString ZRHTTPTransfer::Private::writeErrorText(qint64 unwritten) const
{
    const QStorageInfo volume(QFileInfo(options.partialFilePath).absolutePath());
    // The error code alone may not reveal a full disk, so free space is compared with what was
    // still to be written. Callers passing 0 ask for at least one free byte.
    const bool full = file.error() == QFileDevice::ResourceError
        || (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < std::max<qint64>(unwritten, 1));
    if (full)
        return Localized("There is not enough free space on the disk.");
    return file.errorString();
}

bool ZRHTTPTransfer::Private::wholeFileWritten() const
{
    // With no known total there is nothing to compare against, and the end of the body has to do.
    if (state.total < 0)
        return true;
    return state.missing().isEmpty() && state.completedBytes() == state.total && file.size() >= state.total;
}

void ZRHTTPTransfer::Private::noteThrottling()
{
    for (const auto& [id, connection] : connections) {
        if (connection.stream && connection.stream->waitsForBudget())
            throttledSinceLastTick = true;
    }
}

bool ZRHTTPTransfer::Private::saveState()
{
    // Cleared here, so the timer skips its turn until onWrote() or a restart changes something.
    stateDirty = false;
    return state.save(options.partialFilePath);
}

// Stops the connection at once; the stream object may be the one whose signal is being handled.
void ZRHTTPTransfer::Private::releaseStream(Connection& connection)
{
    if (!connection.stream)
        return;
    // Taken out of the unique_ptr and deleted later, since deleting an object inside its own
    // signal would crash. close() already stops the writing and drops queued events, so the delay
    // lets nothing through.
    ZRHTTPStream* stream = connection.stream.release();
    stream->close();
    QObject::disconnect(stream, nullptr, q, nullptr);
    stream->deleteLater();
}

void ZRHTTPTransfer::Private::abortAll()
{
    for (auto& [id, connection] : connections)
        releaseStream(connection);
}

void ZRHTTPTransfer::Private::finish(Kind kind, int status, const QString& message, bool immediately)
{
    if (!running)
        return;
    // Cleared first, so whatever the steps below set off finds the transfer over.
    running = false;
    ++epoch;
    // No stream may write once the file is trimmed and the state saved, or the record would not
    // match the file.
    abortAll();
    connections.clear();
    progressTimer.stop();
    stateTimer.stop();
    stallTimer.stop();
    if (throttle)
        throttle->unregister(q);
    if (kind == Kind::Success) {
        // A file longer than the announced total is cut to it.
        if (state.total >= 0 && file.size() != state.total)
            file.resize(state.total);
        ZRHTTPTransferState::remove(options.partialFilePath);
    } else if (file.isOpen() && state.completedBytes() > 0) {
        // The record is kept for failures and cancelling alike, so a later start() can resume.
        // With nothing held there is nothing worth saving.
        saveState();
    }
    file.close();
    Result result;
    result.kind = kind;
    result.httpStatus = status;
    result.message = message;
    if (immediately) {
        // For cancel(), whose caller gets the final progress and the result before the call
        // returns.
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
    // The text is composed now, while the file's error is still that of the failed step.
    const QString message = writeErrorText(0);
    QTimer::singleShot(0, q, [this, message] { finish(Kind::LocalWriteError, 0, message); });
}

int ZRHTTPTransfer::Private::activeConnections() const
{
    // Holding a segment is what counts, so a connection waiting for its retry still takes up a
    // place.
    return int(std::count_if(connections.begin(), connections.end(),
                             [](const auto& entry) { return entry.second.segment >= 0; }));
}

bool ZRHTTPTransfer::Private::allComplete() const
{
    // A segment with an unknown end has the largest remainder, so it holds this back until its end
    // is set.
    return std::all_of(segments.begin(), segments.end(), [](const Segment& s) { return s.remaining() <= 0; });
}

ZRHTTPTransfer::ZRHTTPTransfer(Options options, QNetworkAccessManager* network, ZRBandwidthThrottle* throttle, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this, std::move(options), network, throttle))
{
    // Lets the result travel through queued connections.
    qRegisterMetaType<ZRHTTPTransfer::Result>();
    connect(&d->progressTimer, &QTimer::timeout, this, [this] { d->reportProgress(false); });
    connect(&d->stateTimer, &QTimer::timeout, this, [this] {
        if (d->stateDirty)
            d->saveState();
    });
    connect(&d->stallTimer, &QTimer::timeout, this, [this] { d->checkStalls(); });
}

ZRHTTPTransfer::~ZRHTTPTransfer()
{
    // No signal is sent from here. The streams are stopped before the state is saved, so a new
    // transfer on the same file can pick up from it.
    if (d->running) {
        d->abortAll();
        if (d->file.isOpen() && d->state.completedBytes() > 0)
            d->saveState();
    }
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
    // Reports at once, so finished() has been emitted by the time this returns. What is held stays
    // on disk for a later start().
    d->finish(Result::Kind::Cancelled, 0, QStringLiteral("Cancelled"), true);
}

bool ZRHTTPTransfer::isRunning() const { return d->running; }
// Still answers after the end, because finish() leaves the state in memory.
qint64 ZRHTTPTransfer::bytesReceived() const { return d->state.completedBytes(); }
qint64 ZRHTTPTransfer::totalBytes() const { return d->state.total; }
// Hides the -1 that stands for a speed not yet measured.
double ZRHTTPTransfer::bytesPerSecond() const { return std::max(d->speed, 0.0); }
int ZRHTTPTransfer::connectionCount() const { return d->running ? d->activeConnections() : 0; }
// False from the outset for a resumed file, which already has bytes to show.
bool ZRHTTPTransfer::isWaitingForConnection() const { return d->running && d->firstResponseMs < 0 && d->state.completedBytes() == 0; }
QString ZRHTTPTransfer::contentType() const { return d->contentType; }
QString ZRHTTPTransfer::suggestedFileName() const { return d->suggestedFileName; }
QUrl ZRHTTPTransfer::finalUrl() const { return d->finalUrl; }

void ZRHTTPTransfer::discardPartialFile(const QString& partialFilePath)
{
    // Both have to go: a partial file left without its state would count as held from its first
    // byte to its size.
    QFile::remove(partialFilePath);
    ZRHTTPTransferState::remove(partialFilePath);
}

QString ZRHTTPTransfer::stateFilePath(const QString& partialFilePath)
{
    return ZRHTTPTransferState::pathFor(partialFilePath);
}
