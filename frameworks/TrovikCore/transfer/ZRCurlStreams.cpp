/*
 * Runs HTTP transfers with curl on one worker thread and writes their bodies straight into files.
 * The public methods mostly post commands, which the worker runs between rounds of curl's multi
 * interface; response, progress and end go back through the owner's post functions. A stream is
 * started, its response is posted, and its body stays paused until `writeBody` says where it goes.
 * Body bytes are gathered in a buffer, charged to the throttle and written at explicit file
 * positions. Each stream's `writing` lock lets `close` wait until file and throttle are no longer
 * in use.
 */
#include "TrovikCore/transfer/ZRCurlStreams.h"

#include "TrovikCore/transfer/ZRBandwidthThrottle.h"

#include <QElapsedTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// curl's largest receive buffer: one read takes what the socket holds.
constexpr long kReceiveBufferBytes = 512 * 1024;
// curl hands the body over in pieces of 16 KiB; they are gathered into blocks of this size for the disk.
constexpr qsizetype kWriteBlockBytes = 1 << 20;
// A throttled stream runs into debt until paying it back takes this long, then pauses: a few pauses a second
// instead of one per piece, and the rate still holds since every byte is paid for.
constexpr qint64 kShortestPauseMs = 100;
// Each report writes the buffer out first, so this also limits how long the bytes of a slow stream
// are held in memory.
constexpr qint64 kReportIntervalMs = 100;
// Longest sleep when nothing is due; socket activity and `post` end it sooner.
constexpr int kIdleWaitMs = 1000;

using Outcome = ZRHTTPStream::Outcome;

// curl's process-wide setup has to precede the first handle and run once, however many
// ZRCurlStreams are constructed.
void initializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

QByteArray ZRCurlStreams::proxyUrl(const QNetworkProxy& proxy)
{
    QUrl url;
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        url.setScheme(QStringLiteral("http"));
        break;
    case QNetworkProxy::Socks5Proxy:
        // Names are resolved by the proxy, as Qt does.
        url.setScheme(QStringLiteral("socks5h"));
        break;
    default:
        return {};
    }
    // QUrl brackets an IPv6 address and writes a name as ASCII.
    url.setHost(proxy.hostName());
    url.setPort(proxy.port());
    if (url.isValid() && !url.host().isEmpty())
        return url.toEncoded();
    // A host QUrl refuses still goes to curl, which then fails: an empty string would mean no proxy at all.
    return url.scheme().toLatin1() + "://" + proxy.hostName().toUtf8() + ':' + QByteArray::number(proxy.port());
}

// Owns the thread, the multi handle and the streams. While the thread runs, only it uses the multi
// handle, except for `curl_multi_wakeup`, which curl allows from other threads. Anything else that
// touches curl after `start` has to be posted as a command.
class ZRCurlStreams::Worker {
public:
    // State of one transfer, shared by the map, posted commands and callers of `find`. `start`
    // fills the first group before the worker sees the stream; the fields below "The worker's own"
    // are used on the worker thread without needing a lock among themselves.
    struct Stream {
        int id = 0;
        Worker* worker = nullptr;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        int fd = -1;
        ZRBandwidthThrottle* throttle = nullptr;
        const void* throttleClient = nullptr;
        // curl writes here until the easy handle is cleaned up, so the buffer has to live as long
        // as the handle.
        char errorText[CURL_ERROR_SIZE] = {};
        // Held while the file or the throttle is touched, so close() returns only once neither is.
        std::mutex writing;
        // Set by `close` under `writing` and never cleared.
        bool closed = false;
        // Atomic because the worker sets it while `waitsForBudget` reads it from another thread.
        std::atomic<bool> waitingForBudget { false };

        // The worker's own.
        ZRHTTPStream::Response response;
        bool headersDone = false;
        bool bodyAllowed = false;
        bool paused = false;
        // On the worker's clock. Body pieces are refused while this lies in the future.
        qint64 resumeAtMs = 0;
        // The limit `resumeAtMs` was worked out under; under another the debt no longer holds.
        std::optional<qint64> chargedLimit;
        qint64 flushed = 0; // the file position the buffer starts at
        // File position behind the last wanted byte; negative means no end.
        qint64 end = -1;
        QByteArray buffer;
        // The position last posted to the owner.
        qint64 reported = -1;
        qint64 lastReportMs = 0;
        // Tells `finish` that the error curl reports after `onBody` refused a piece is a normal
        // end.
        bool reachedEnd = false;
        Outcome writeOutcome = Outcome::Complete;
        QString writeMessage;

        // Where the next body byte belongs, counting bytes still in the buffer.
        qint64 position() const { return flushed + buffer.size(); }
    };

    explicit Worker(ZRCurlStreams* streams)
        : owner(streams)
    {
        clock.start();
        multi = curl_multi_init();
        // Started last, since `run` uses the clock and the multi handle at once.
        thread = std::thread([this] { run(); });
    }

    // The wake-up keeps the join from waiting out a sleep. Commands still queued are not run, and
    // streams still in the map get no end posted. After the join this thread may touch curl: easy
    // handles leave the multi handle before they are freed, and the multi handle goes last.
    ~Worker()
    {
        stopping = true;
        curl_multi_wakeup(multi);
        thread.join();
        for (auto& [id, stream] : streams) {
            curl_multi_remove_handle(multi, stream->easy);
            release(*stream);
        }
        curl_multi_cleanup(multi);
    }

    void post(std::function<void()> command)
    {
        {
            std::lock_guard lock(commandsMutex);
            commands.push_back(std::move(command));
        }
        // A wake-up sent while the worker is not polling makes its next poll return at once, so a
        // command queued just after `runCommands` does not wait for the timeout.
        curl_multi_wakeup(multi);
    }

    // The returned pointer keeps the stream alive after the lock is gone, even if the worker
    // forgets it meanwhile.
    std::shared_ptr<Stream> find(int id) const
    {
        std::lock_guard lock(streamsMutex);
        const auto it = streams.find(id);
        return it == streams.end() ? nullptr : it->second;
    }

    void add(const std::shared_ptr<Stream>& stream)
    {
        std::lock_guard lock(streamsMutex);
        streams[stream->id] = stream;
    }

    void run()
    {
        // Named, so its share of the process's work shows apart in profiles.
        pthread_setname_np(pthread_self(), "Transfers");
        while (!stopping) {
            // Commands come first, so a transfer added by one starts in this same round.
            runCommands();
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                Stream* stream = nullptr;
                // The pointer `start` stored; the map still holds the stream, since only `forget`
                // on this thread removes it.
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &stream);
                // Read before `finish`, which removes the handle: curl's message is no longer
                // valid after that.
                const CURLcode result = message->data.result;
                if (stream)
                    finish(*stream, result);
            }
            curl_multi_poll(multi, nullptr, 0, tend(), nullptr);
        }
    }

    void runCommands()
    {
        std::vector<std::function<void()>> pending;
        {
            std::lock_guard lock(commandsMutex);
            // Taken out under the lock but run without it, so `post` is not held up by a running
            // command. Commands posted meanwhile wait for the next round.
            pending.swap(commands);
        }
        for (const auto& command : pending)
            command();
    }

    // Resumes streams whose budget is back, writes out and reports what waited too long; answers how long to sleep.
    int tend()
    {
        const qint64 now = clock.elapsed();
        qint64 wait = kIdleWaitMs;
        std::vector<Stream*> active;
        {
            std::lock_guard lock(streamsMutex);
            // Plain pointers are enough: streams are erased only on this thread, and nothing in
            // this pass does so. Letting the lock go keeps `find` on other threads from waiting
            // for the disk.
            for (auto& [id, stream] : streams)
                active.push_back(stream.get());
        }
        for (Stream* stream : active) {
            if (stream->paused && stream->bodyAllowed) {
                // A long pause worked out under a low limit must not outlast that limit. The
                // change is noticed on the next round, at most about a second later.
                if (stream->resumeAtMs > now && limitChanged(*stream))
                    stream->resumeAtMs = now;
                if (stream->resumeAtMs <= now)
                    resume(*stream);
                else
                    wait = std::min(wait, stream->resumeAtMs - now);
            }
            // Nothing is held back and the owner knows the position, so this stream needs no
            // timer.
            if (!stream->bodyAllowed || (stream->buffer.isEmpty() && stream->flushed == stream->reported))
                continue;
            // With the last report at 1000 and now at 1040, 60 ms remain. Without this timer the
            // last bytes of a stalled stream would sit in the buffer, since `onBody` runs only
            // when data arrives.
            const qint64 due = stream->lastReportMs + kReportIntervalMs - now;
            if (due <= 0) {
                std::lock_guard lock(stream->writing);
                if (!stream->closed && writeOut(*stream))
                    report(*stream, now);
            } else {
                wait = std::min(wait, due);
            }
        }
        // At least 1 ms, so that the loop does not spin.
        return int(std::max<qint64>(wait, 1));
    }

    static bool limitChanged(Stream& stream)
    {
        // Locked because the throttle may be gone once `close` has returned.
        std::lock_guard lock(stream.writing);
        return !stream.closed && stream.throttle && stream.throttle->limit() != stream.chargedLimit;
    }

    void resume(Stream& stream)
    {
        // The flags are cleared first because `curl_easy_pause` may call `onBody` before it
        // returns, and that may pause the stream again. For the same reason `writing` must not be
        // held here: `onBody` locks it.
        stream.paused = false;
        stream.waitingForBudget = false;
        curl_easy_pause(stream.easy, CURLPAUSE_CONT);
    }

    // Under `writing`.
    bool writeOut(Stream& stream)
    {
        const char* data = stream.buffer.constData();
        qsizetype size = stream.buffer.size();
        bool written = write(stream, data, size);
        // Cleared after a failure too; `writeOutcome` then keeps later bytes from being written.
        stream.buffer.clear();
        return written;
    }

    // Under `writing`; `stream.flushed` moves past what reached the file.
    bool write(Stream& stream, const char* data, qint64 size)
    {
        // After a failed write the bytes it dropped would leave the rest out of place.
        if (stream.writeOutcome != Outcome::Complete)
            return false;
        while (size > 0) {
            // The position is given explicitly because duplicated descriptors share one file
            // offset; streams writing to the same file would otherwise move it for each other. A
            // short write continues with the rest.
            const ssize_t written = ::pwrite(stream.fd, data, size_t(size), off_t(stream.flushed));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // Writing 0 bytes sets no `errno`; it is treated as a full disk so that the loop
                // ends.
                const int error = written < 0 ? errno : ENOSPC;
                stream.writeOutcome = error == ENOSPC || error == EDQUOT ? Outcome::DiskFull : Outcome::WriteFailed;
                stream.writeMessage = QString::fromLocal8Bit(std::strerror(error));
                return false;
            }
            data += written;
            size -= written;
            stream.flushed += written;
        }
        return true;
    }

    // Posts a file position, not a byte count, and only for bytes handed to the file. The time is
    // noted even when nothing is new, which starts the next interval.
    void report(Stream& stream, qint64 now)
    {
        stream.lastReportMs = now;
        if (stream.flushed == stream.reported)
            return;
        stream.reported = stream.flushed;
        owner->postWrote(stream.id, stream.flushed);
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto& stream = *static_cast<Stream*>(user);
        const size_t total = size * count;
        if (stream.headersDone)
            return total; // trailers
        const QByteArray line = QByteArray(data, qsizetype(total)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new status line starts over, so headers of an interim response do not mix with
            // those of the real one.
            stream.response = {};
        } else if (line.isEmpty()) {
            long status = 0;
            curl_easy_getinfo(stream.easy, CURLINFO_RESPONSE_CODE, &status);
            // An interim response; the real one follows.
            if (status >= 100 && status < 200)
                return total;
            stream.response.status = int(status);
            stream.headersDone = true;
            stream.worker->owner->postResponse(stream.id, stream.response);
        } else if ((data[0] == ' ' || data[0] == '\t') && !stream.response.headers.isEmpty()) {
            // A folded line continues the previous value. The raw data is tested because `line`
            // has lost its leading blank: "A: one" followed by "  two" gives "one two".
            stream.response.headers.last().second += ' ' + line;
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            // Split at the first colon, so a value such as "10:30" stays whole; a line without a
            // name is skipped.
            stream.response.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
        }
        return total;
    }

    // Called by curl on the worker thread. Returning less than `total` makes curl end the transfer
    // with a write error; `finish` then tells from the stream's state whether that was a close, a
    // failed write or the wanted end.
    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto& stream = *static_cast<Stream*>(user);
        const size_t total = size * count;
        std::lock_guard lock(stream.writing);
        if (stream.closed || stream.writeOutcome != Outcome::Complete)
            return 0;
        const qint64 now = stream.worker->clock.elapsed();
        // The body waits until its owner has seen the response and said where it goes, or for budget.
        if (!stream.bodyAllowed || stream.resumeAtMs > now) {
            // curl keeps a paused piece and delivers it again after `resume`, so nothing of it may
            // be stored or charged yet.
            stream.paused = true;
            // Waiting for `writeBody` is not waiting for budget.
            stream.waitingForBudget = stream.bodyAllowed;
            return CURL_WRITEFUNC_PAUSE;
        }
        qint64 take = qint64(total);
        // With the end at 1000 and the position at 900, a piece of 500 gives 100 bytes; the
        // shortfall ends the transfer below.
        if (stream.end >= 0)
            take = std::clamp<qint64>(stream.end - stream.position(), 0, take);
        if (take > 0) {
            bool written = true;
            stream.buffer.append(data, take);
            if (stream.buffer.size() >= kWriteBlockBytes)
                written = stream.worker->writeOut(stream);
            if (!written)
                return 0;
            if (stream.throttle) {
                // This piece is already taken; a pause holds back the next one. For a sole new
                // client at 1,000,000 bytes per second, pieces of 16384 bytes arriving at once owe
                // 99 ms after six and 115 ms after the seventh, which sets the pause.
                const qint64 waitMs = stream.throttle->charge(stream.throttleClient, take);
                stream.chargedLimit = stream.throttle->limit();
                if (waitMs >= kShortestPauseMs)
                    stream.resumeAtMs = now + waitMs;
            }
            if (now - stream.lastReportMs >= kReportIntervalMs && stream.worker->writeOut(stream))
                stream.worker->report(stream, now);
        }
        if (take < qint64(total)) {
            // Past its end: another connection has the rest.
            stream.reachedEnd = true;
            return 0;
        }
        return total;
    }

    // Ends a stream that curl reports done or that `setEnd` found complete. The order matters: the
    // rest of the buffer is written, the last position is posted, then the end, and only then is
    // the stream forgotten.
    void finish(Stream& stream, CURLcode result)
    {
        // Kept to the end: forgetting a closed stream under its lock would free the lock.
        const std::shared_ptr<Stream> keep = find(stream.id);
        curl_multi_remove_handle(multi, stream.easy);
        Outcome outcome = Outcome::Complete;
        QString message;
        {
            std::lock_guard lock(stream.writing);
            // The owner has closed it and gets no end posted.
            if (stream.closed) {
                forget(stream.id);
                return;
            }
            // Done before `writeOutcome` is read, since this last write can fail as well.
            if (!stream.buffer.isEmpty())
                writeOut(stream);
            if (stream.bodyAllowed)
                report(stream, clock.elapsed());
            // Looked at before curl's result: after a failed write curl only knows that its
            // callback refused the data, while the stored message has the real reason.
            if (stream.writeOutcome != Outcome::Complete) {
                outcome = stream.writeOutcome;
                message = stream.writeMessage;
            } else if (result != CURLE_OK && !stream.reachedEnd) {
                outcome = Outcome::Failed;
                // The error buffer is more specific but may be empty; the general text for the
                // code then stands in.
                message = QString::fromUtf8(stream.errorText[0] ? stream.errorText : curl_easy_strerror(result));
            }
        }
        owner->postEnded(stream.id, outcome, message);
        forget(stream.id);
    }

    // May run twice for one stream, once from `finish` and once from `close`; the second call
    // finds nothing. The local pointer keeps the stream until after the map's lock is released.
    void forget(int id)
    {
        std::shared_ptr<Stream> stream;
        {
            std::lock_guard lock(streamsMutex);
            const auto it = streams.find(id);
            if (it == streams.end())
                return;
            stream = it->second;
            streams.erase(it);
        }
        curl_multi_remove_handle(multi, stream->easy);
        release(*stream);
    }

    // The easy handle goes before the header list, which curl does not copy. The descriptor is the
    // stream's own duplicate, so the caller's stays open.
    static void release(Stream& stream)
    {
        if (stream.easy)
            curl_easy_cleanup(stream.easy);
        stream.easy = nullptr;
        curl_slist_free_all(stream.headerList);
        stream.headerList = nullptr;
        if (stream.fd >= 0)
            ::close(stream.fd);
        stream.fd = -1;
    }

    ZRCurlStreams* owner;
    CURLM* multi = nullptr;
    QElapsedTimer clock;
    std::atomic<bool> stopping { false };
    std::mutex commandsMutex;
    std::vector<std::function<void()>> commands;
    mutable std::mutex streamsMutex;
    std::map<int, std::shared_ptr<Stream>> streams;
    std::thread thread;
};

ZRCurlStreams::ZRCurlStreams(QObject* parent)
    : ZRHTTPStreams(parent)
{
    // Has to come before the worker, whose constructor makes a curl handle.
    initializeCurlOnce();
    m_worker = std::make_unique<Worker>(this);
}

// Defined here because `Worker` is complete only in this file. Destroying it stops and joins the
// thread.
ZRCurlStreams::~ZRCurlStreams() = default;

// Sets the transfer up completely on the caller's thread; from the posted command on, the easy
// handle belongs to the worker.
void ZRCurlStreams::start(int id, const Request& request)
{
    auto stream = std::make_shared<Worker::Stream>();
    stream->id = id;
    stream->worker = m_worker.get();
    // A duplicate, so the caller may close its own descriptor at any time; close-on-exec keeps it
    // out of programs started meanwhile.
    stream->fd = request.fileDescriptor >= 0 ? ::fcntl(request.fileDescriptor, F_DUPFD_CLOEXEC, 0) : -1;
    stream->throttle = request.throttle;
    stream->throttleClient = request.throttleClient;
    CURL* easy = curl_easy_init();
    stream->easy = easy;
    // curl copies string options, so temporaries will do here and below.
    curl_easy_setopt(easy, CURLOPT_URL, request.url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for timeouts, which does not go with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Parallel ranges need parallel connections, which HTTP/2 would fold into one.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Redirects are the owner's, so each hop gets its own cookies and the same safety rule.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Otherwise the proxy's answer to CONNECT would reach `onHeader`, and its blank line would end
    // the headers before the server's own arrive.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    for (const auto& [name, value] : request.headers) {
        // "Name;" sends an empty header where "Name:" would remove it.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        stream->headerList = curl_slist_append(stream->headerList, line.constData());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, stream->headerList);
    // A body the server encodes anyway is decoded; what is asked for stays the request's own Accept-Encoding.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    const QByteArray proxy = proxyUrl(request.proxy);
    // Empty: none. The environment's proxy variables are not curl's to read: the settings have decided.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    // Passed as separate options, so characters such as ":" or "@" need no escaping in the proxy
    // URL.
    if (!proxy.isEmpty() && !request.proxy.user().isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxy.user().toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxy.password().toUtf8().constData());
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, stream->errorText);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, stream.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Worker::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, stream.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, stream.get());
    // In the map before the command is posted, so `close` and `waitsForBudget` know the id as soon
    // as this returns.
    m_worker->add(stream);
    Worker* worker = m_worker.get();
    m_worker->post([worker, stream] {
        // A stream gone from the map has had its easy handle released and must not be added.
        if (worker->find(stream->id))
            curl_multi_add_handle(worker->multi, stream->easy);
    });
}

// The owner's answer to the posted response: the first body byte goes to file position `offset`.
// No lock is needed inside, since commands run on the same thread as curl's callbacks.
void ZRCurlStreams::writeBody(int id, qint64 offset, qint64 end)
{
    Worker* worker = m_worker.get();
    m_worker->post([worker, id, offset, end] {
        const std::shared_ptr<Worker::Stream> stream = worker->find(id);
        if (!stream)
            return;
        stream->flushed = offset;
        // The start position is not progress, so it is not reported.
        stream->reported = offset;
        stream->end = end;
        stream->bodyAllowed = true;
        stream->lastReportMs = worker->clock.elapsed();
        // Paused only if a piece came before this command; otherwise `onBody` finds the body
        // allowed when the first one arrives.
        if (stream->paused)
            worker->resume(*stream);
    });
}

void ZRCurlStreams::setEnd(int id, qint64 end)
{
    Worker* worker = m_worker.get();
    m_worker->post([worker, id, end] {
        const std::shared_ptr<Worker::Stream> stream = worker->find(id);
        // The end can only move down; an equal or later one is ignored.
        if (!stream || (stream->end >= 0 && stream->end <= end))
            return;
        stream->end = end;
        // With 1000 flushed, 500 in the buffer and a new end of 1200, 200 bytes are kept. Bytes
        // already written past the end stay in the file.
        if (stream->flushed + stream->buffer.size() > end)
            stream->buffer.truncate(std::max<qint64>(0, end - stream->flushed));
        // Finished at once, because a paused or stalled stream might not get another piece for
        // `onBody` to stop at.
        if (stream->bodyAllowed && stream->position() >= end) {
            stream->reachedEnd = true;
            worker->finish(*stream, CURLE_OK);
        }
    });
}

void ZRCurlStreams::close(int id)
{
    const std::shared_ptr<Worker::Stream> stream = m_worker->find(id);
    if (!stream)
        return;
    {
        // Waits for a write or charge under way; later ones see `closed` and leave file and
        // throttle alone. The curl handle is freed afterwards, on the worker.
        std::lock_guard lock(stream->writing);
        stream->closed = true;
    }
    Worker* worker = m_worker.get();
    m_worker->post([worker, id] { worker->forget(id); });
}

// False for an unknown id and for a stream that still waits for `writeBody`.
bool ZRCurlStreams::waitsForBudget(int id) const
{
    const std::shared_ptr<Worker::Stream> stream = m_worker->find(id);
    return stream && stream->waitingForBudget;
}
