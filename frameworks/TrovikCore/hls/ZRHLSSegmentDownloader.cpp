/*
 * Turns a media playlist, or a ready list of segments, into one continuous file. Control runs from
 * start() to the playlist, then queueSegments(), startSegments() and the fetch callbacks, and ends
 * in writeReadySegments(), which restores the order that parallel downloads lose. Work is tracked
 * by index into m_segments, which only grows, with m_nextToStart and m_nextToWrite as the two
 * cursors over it. Keys and initialisation sections are kept in m_shared. The outcomes pass
 * through finish(), which clears m_running; late callbacks test that flag before they touch
 * anything.
 */
#include "TrovikCore/hls/ZRHLSSegmentDownloader.h"

#include "TrovikCore/hls/ZRHLSDecryptor.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>

namespace {

// Bounds what fetch() collects in memory: playlists, keys and initialisation sections.
constexpr qint64 sharedResourceLimit = 16 * 1024 * 1024;
// Serves both as the most a segment's reply may hold unread and as the step in which a spilled
// segment is copied to the output.
constexpr qint64 readBufferSize = 1024 * 1024;
// A segment beyond this goes to a temporary file, so memory stays bounded.
constexpr qint64 memoryLimit = 4 * 1024 * 1024;

// Counts failures in a row: playlistLoaded() sets the counter back to zero once a playlist is
// read.
constexpr int playlistRetries = 3;
constexpr int retryDelayMs = 300;
// Keeps a playlist with a tiny or zero target duration from being requested in a tight loop.
constexpr int shortestReloadMs = 200;

// Playlists can name any scheme, so local files and other non-HTTP links are turned away here.
// queueSegments() tests the segment, key and section links, and both fetch methods test again
// before a request is made.
bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Identifies a resource by its link and range, since several sections can lie in one file: a range
// of 800 bytes at offset 0 adds "#800@0". The same text is the key of m_shared and is stored in
// ResumePoint, so changing the format stops older resume points from matching.
QString sharedKey(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range)
{
    QString key = url.toString(QUrl::FullyEncoded);
    if (range)
        key += QStringLiteral("#%1@%2").arg(range->length).arg(range->offset);
    return key;
}

QNetworkRequest requestFor(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range,
    const QList<QPair<QByteArray, QByteArray>>& headers, int stallTimeoutMs)
{
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Qt's transfer timeout counts from the last byte: a server that sends nothing ends the request.
    request.setTransferTimeout(stallTimeoutMs);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Set after the caller's headers, so the segment's own range replaces a Range header given
    // there. The last position is inclusive: 500 bytes at offset 1000 ask for "bytes=1000-1499".
    if (range)
        request.setRawHeader("Range", QStringLiteral("bytes=%1-%2").arg(range->offset).arg(range->offset + range->length - 1).toLatin1());
    return request;
}

} // namespace

// One segment's bytes: in memory while small, then in a temporary file beside the output.
struct ZRHLSSegmentDownloader::Body {
    QByteArray memory;
    std::unique_ptr<QTemporaryFile> file;
    // Counts the bytes kept after cutting, whether they lie in memory or in the file. It is
    // compared with the size limit and the range length, and added to m_bytesWritten.
    qint64 size = 0;
    qint64 skip = 0;    // bytes still to drop (a server that ignored Range)
    qint64 take = -1;   // bytes still wanted, -1 all
    QString error;

    // Cuts the chunk to the wanted range, then stores it. With skip 1000 and take 500, a first
    // chunk of 1200 bytes keeps 200 and leaves take at 300; the next chunk keeps at most 300, and
    // whatever follows is dropped without an error. False means a disk failure, described in
    // `error`.
    bool append(const QByteArray& chunk, const QString& spillFolder)
    {
        QByteArray data = chunk;
        if (skip > 0) {
            const qint64 dropped = qMin<qint64>(skip, data.size());
            data.remove(0, dropped);
            skip -= dropped;
        }
        if (take >= 0) {
            data.truncate(qMin<qint64>(take, data.size()));
            take -= data.size();
        }
        if (data.isEmpty())
            return true;
        size += data.size();
        // Once the file exists, later chunks go there however small they are, so the bytes stay in
        // one place and in order.
        if (!file && memory.size() + data.size() <= memoryLimit) {
            memory += data;
            return true;
        }
        // The bytes gathered so far must go into the file before the new chunk. With 3 MB in
        // memory, a 2 MB chunk would pass the limit, so the 3 MB are moved first and the chunk
        // follows.
        if (!file) {
            file = std::make_unique<QTemporaryFile>(QDir(spillFolder).filePath(QStringLiteral(".trovik-segment-XXXXXX")));
            if (!file->open() || file->write(memory) != memory.size()) {
                error = Localized("The segment could not be written: %1").arg(file->errorString());
                return false;
            }
            memory.clear();
        }
        if (file->write(data) != data.size()) {
            error = Localized("The segment could not be written: %1").arg(file->errorString());
            return false;
        }
        return true;
    }

    // Reads the segment back in one piece, as decryption needs it. No value means the temporary
    // file could not be rewound.
    std::optional<QByteArray> whole()
    {
        if (!file)
            return memory;
        if (!file->seek(0))
            return std::nullopt;
        return file->readAll();
    }
};

ZRHLSSegmentDownloader::ZRHLSSegmentDownloader(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
{
    m_reloadTimer.setSingleShot(true);
    m_stopTimer.setSingleShot(true);
    // Coarse timers may be off by some percent, which over a long wait would move the stop
    // noticeably.
    m_stopTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_reloadTimer, &QTimer::timeout, this, &ZRHLSSegmentDownloader::loadPlaylist);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        // Long waits are made of shorter timer runs.
        if (m_options.stopDate && QDateTime::currentDateTime() < *m_options.stopDate)
            armStopTimer();
        else
            stop();
    });
}

// abort() makes a reply emit finished at once. Disconnecting first keeps that handler from running
// during destruction, where it would also remove entries from m_replies while this loop walks over
// it.
ZRHLSSegmentDownloader::~ZRHLSSegmentDownloader()
{
    if (m_options.segmentSlots)
        m_options.segmentSlots->forget(this);
    for (QNetworkReply* reply : std::as_const(m_replies)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ZRHLSSegmentDownloader::start(const QUrl& mediaPlaylistURL, const QString& outputPath)
{
    start(mediaPlaylistURL, outputPath, Options());
}

// Does nothing while a download is running. A given list of segments counts as a playlist that has
// already ended, so no reload is scheduled and the download completes when the last of them is
// written.
void ZRHLSSegmentDownloader::start(const QUrl& mediaPlaylistURL, const QString& outputPath, const Options& options)
{
    if (m_running)
        return;
    m_running = true;
    m_playlistURL = mediaPlaylistURL;
    m_options = options;
    m_options.maximumConcurrentSegments = qMax(1, m_options.maximumConcurrentSegments);
    if (!openOutput(outputPath)) {
        finish(Outcome::Failed, Localized("The file could not be created: %1").arg(m_output.errorString()));
        return;
    }
    armStopTimer();
    if (!m_options.segments) {
        loadPlaylist();
        return;
    }
    m_playlistEnded = true;
    for (const ZRHLSPlaylist::Segment& segment : std::as_const(*m_options.segments))
        m_streamDuration += segment.duration;
    // On false, finish() has already reported the failure, so nothing more may be started or
    // announced.
    if (!queueSegments(*m_options.segments))
        return;
    emit progress(m_segmentsBefore + m_nextToWrite, m_segmentsBefore + m_segments.size(), m_bytesWritten);
    startSegments();
    // Needed when nothing was queued, for example when a resumed file already holds the whole
    // list: no segment callback would come, and this call completes the download.
    writeReadySegments();
}

// Resumes only when the file holds at least the bytes the point claims; otherwise it starts an
// empty file and leaves the counters at their initial values. On resuming, the counters are taken
// over so that queueSegments() passes over the segments already in the file and progress goes on
// from the earlier totals.
bool ZRHLSSegmentDownloader::openOutput(const QString& outputPath)
{
    m_output.setFileName(outputPath);
    const std::optional<ResumePoint> resume = m_options.resumeFrom;
    // WriteOnly alone would empty the file in Qt, which is why the resuming branch below opens it
    // with ReadWrite.
    if (!resume || resume->bytesWritten <= 0 || m_output.size() < resume->bytesWritten)
        return m_output.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Whatever follows the point is a segment cut short; it is fetched again.
    if (!m_output.open(QIODevice::ReadWrite) || !m_output.resize(resume->bytesWritten) || !m_output.seek(resume->bytesWritten))
        return false;
    m_lastQueuedSequence = m_lastWrittenSequence = resume->lastSequence;
    m_segmentsBefore = resume->segmentsWritten;
    m_bytesWritten = resume->bytesWritten;
    m_writtenMapKey = resume->initSectionKey;
    return true;
}

// Before start() this has no lasting effect, because start() replaces m_options with the options
// it is given.
void ZRHLSSegmentDownloader::setStopDate(const std::optional<QDateTime>& stopDate)
{
    m_options.stopDate = stopDate;
    if (m_running)
        armStopTimer();
}

// Waits at most an hour at a time, and the timer's handler compares the clock again after each
// run. A stop 2.5 hours away takes runs of 60, 60 and 30 minutes. The cap also keeps the
// milliseconds within int, and a date already past gives 0, so the stop comes from the event loop
// and not from inside this call.
void ZRHLSSegmentDownloader::armStopTimer()
{
    constexpr qint64 longestWaitMs = 60 * 60 * 1000;
    if (!m_options.stopDate) {
        m_stopTimer.stop();
        return;
    }
    m_stopTimer.start(int(qBound<qint64>(0, QDateTime::currentDateTime().msecsTo(*m_options.stopDate), longestWaitMs)));
}

// Describes whole segments only: m_nextToWrite counts this run, m_segmentsBefore the earlier ones.
// With 10 before and 3 now, the point says 13.
ZRHLSSegmentDownloader::ResumePoint ZRHLSSegmentDownloader::resumePoint() const
{
    return { m_lastWrittenSequence, m_segmentsBefore + m_nextToWrite, m_bytesWritten, m_writtenMapKey };
}

// m_wasLive stays set once a live playlist was seen, so a stream that was followed live gives no
// duration even after it ends.
std::optional<double> ZRHLSSegmentDownloader::streamDuration() const
{
    if (m_wasLive || m_streamDuration <= 0)
        return std::nullopt;
    return m_streamDuration;
}

void ZRHLSSegmentDownloader::stop()
{
    if (m_running)
        finish(Outcome::Stopped);
}

void ZRHLSSegmentDownloader::loadPlaylist()
{
    if (m_options.playlistSource) {
        // The source may answer after this object is gone or the download has ended, so the
        // callback holds a guarded pointer and tests both. The fetch below needs no such guard,
        // because its connections and timers are bound to this object.
        QPointer<ZRHLSSegmentDownloader> self(this);
        m_options.playlistSource(this, [self](const std::optional<ZRHLSPlaylist>& playlist, const QString& error) {
            if (self && self->m_running)
                self->playlistLoaded(playlist, false, error);
        });
        return;
    }
    // One attempt only, since playlistLoaded() does the counting and the retrying for playlists.
    fetch(m_playlistURL, std::nullopt, 1, [this](const std::optional<QByteArray>& data, const QString& error) {
        playlistLoaded(data ? ZRHLSPlaylist::parse(*data, m_playlistURL) : std::nullopt, data.has_value(), error);
    });
}

// Handles the first playlist and each reload alike. `readable` tells bytes that arrived but were
// no playlist from a failed transfer, and so decides which error text is reported.
void ZRHLSSegmentDownloader::playlistLoaded(const std::optional<ZRHLSPlaylist>& playlist, bool readable, const QString& error)
{
    if (playlist && playlist->isMaster) {
        finish(Outcome::Failed, Localized("The link leads to a list of streams, not to one stream."));
        return;
    }
    if (!playlist) {
        // The wait grows with each failure: 300, 600 and 900 ms. The fourth failure in a row ends
        // the attempts.
        if (++m_playlistFailures <= playlistRetries) {
            m_reloadTimer.start(retryDelayMs * m_playlistFailures);
        } else if (m_isLive) {
            // A live stream whose playlist goes away has ended: keep what it sent.
            m_playlistEnded = true;
            writeReadySegments();
        } else {
            finish(Outcome::Failed, readable ? Localized("The stream's playlist could not be read.") : error);
        }
        return;
    }
    m_playlistFailures = 0;
    if (playlist->isProtected) {
        finish(Outcome::Failed, Localized("This stream is protected and cannot be downloaded."), true);
        return;
    }
    m_isLive = playlist->isLive();
    // m_isLive follows the latest playlist and can go back to false; m_wasLive cannot.
    m_wasLive = m_wasLive || m_isLive;
    m_streamDuration = playlist->totalDuration();
    m_targetDuration = playlist->targetDuration;
    m_playlistEnded = !m_isLive;

    if (playlist->hasBadByteRange) {
        finish(Outcome::Failed, Localized("The stream's playlist names an impossible byte range."));
        return;
    }
    const qsizetype before = m_segments.size();
    if (!queueSegments(playlist->segments))
        return;
    emit progress(m_segmentsBefore + m_nextToWrite, m_segmentsBefore + m_segments.size(), m_bytesWritten);
    // Must come before startSegments(), which can fail on the spot and call finish(). That stops
    // the reload timer, whereas a timer armed afterwards would still fire.
    if (!m_playlistEnded)
        scheduleReload(m_segments.size() != before);
    startSegments();
    writeReadySegments();
}

// Appends only segments newer than the last one queued, because a live playlist repeats earlier
// entries at each reload. After number 12, a playlist listing 10 to 14 adds 13 and 14. This relies
// on the list being in ascending order of sequenceNumber. Entries are not removed or reordered, so
// the indexes held by callbacks stay valid.
bool ZRHLSSegmentDownloader::queueSegments(const QList<ZRHLSPlaylist::Segment>& segments)
{
    for (const ZRHLSPlaylist::Segment& segment : segments) {
        if (segment.sequenceNumber <= m_lastQueuedSequence)
            continue;
        const bool linksOk = isWebLink(segment.uri) && (!segment.key || isWebLink(segment.key->uri))
            && (!segment.map || isWebLink(segment.map->uri));
        if (!linksOk) {
            finish(Outcome::Failed, Localized("The stream names a segment that is not a web link."));
            return false;
        }
        if (segment.key && segment.key->method != ZRHLSPlaylist::Key::Method::AES128) {
            finish(Outcome::Failed, Localized("This stream is protected and cannot be downloaded."), true);
            return false;
        }
        const QString mapKey = segment.map ? sharedKey(segment.map->uri, segment.map->byteRange) : QString();
        if (m_segments.isEmpty() && m_queuedMapKey.isNull())
            m_queuedMapKey = mapKey;
        // segmentReady() skips fetching a section already in the file only while this holds. With
        // sections A, B, A, the last segments need A written again after B, so its bytes must be
        // in m_shared by then.
        m_oneMapOnly = m_oneMapOnly && mapKey == m_queuedMapKey;
        m_segments.append(segment);
        m_lastQueuedSequence = segment.sequenceNumber;
    }
    return true;
}

// With a target duration of 6 seconds, the next request comes after 6000 ms if segments were added
// and after 3000 ms if not.
void ZRHLSSegmentDownloader::scheduleReload(bool playlistChanged)
{
    // An unchanged playlist is asked again after half the target duration.
    const double seconds = playlistChanged ? m_targetDuration : m_targetDuration / 2;
    m_reloadTimer.start(qMax(shortestReloadMs, int(seconds * 1000)));
}

// Fills the free places, limited by this track's own maximum and, if present, by the slots shared
// with other tracks. It is called again whenever a segment is ready or a shared slot is granted.
void ZRHLSSegmentDownloader::startSegments(bool granted)
{
    while (m_running && m_activeSegments < m_options.maximumConcurrentSegments && m_nextToStart < m_segments.size()) {
        // `granted` pays for one segment only: exchange() clears it, so further passes must take a
        // slot of their own. When take() refuses, the loop ends and the callback handed over
        // resumes it later.
        if (m_options.segmentSlots && !std::exchange(granted, false) && !m_options.segmentSlots->take(this, [this] { startSegments(true); }))
            break;
        // Advanced before the fetch, because fetchBody() can call its completion before it
        // returns.
        const qsizetype index = m_nextToStart++;
        const ZRHLSPlaylist::Segment& segment = m_segments.at(index);
        ++m_activeSegments;
        fetchBody(segment.uri, segment.byteRange, m_options.segmentSizeLimit, 1 + qMax(0, m_options.retriesPerSegment),
              [this, index](const std::shared_ptr<Body>& body, const QString& error) {
                  if (!body) {
                      finish(Outcome::Failed, Localized("Segment %1 could not be downloaded: %2").arg(index + 1).arg(error));
                      return;
                  }
                  segmentLoaded(index, body);
              });
    }
}

// Passes an unencrypted segment on as it is. An encrypted one is read whole and decrypted in
// memory once its key is there; the result becomes a new Body whose size is that of the plain
// data, so m_bytesWritten matches the file.
void ZRHLSSegmentDownloader::segmentLoaded(qsizetype index, const std::shared_ptr<Body>& body)
{
    const ZRHLSPlaylist::Segment& segment = m_segments.at(index);
    if (!segment.key) {
        segmentReady(index, body);
        return;
    }
    const std::optional<QByteArray> data = body->whole();
    if (!data) {
        finish(Outcome::Failed, Localized("Segment %1 could not be read back.").arg(index + 1));
        return;
    }
    const ZRHLSPlaylist::Key key = *segment.key;
    // A key without an IV uses the segment's media sequence number, not its index here, which
    // starts at zero in each run.
    const QByteArray iv = key.iv.value_or(ZRHLSPlaylist::sequenceIV(segment.sequenceNumber));
    fetchShared(key.uri, std::nullopt, [this, index, data = *data, iv](const std::optional<QByteArray>& keyData, const QString& error) {
        if (!keyData) {
            finish(Outcome::Failed, Localized("The stream's key could not be downloaded: %1").arg(error));
            return;
        }
        const std::optional<QByteArray> plain = ZRHLSDecryptor::decrypt(data, *keyData, iv);
        if (!plain) {
            finish(Outcome::Failed, Localized("Segment %1 could not be decrypted.").arg(index + 1));
            return;
        }
        auto decrypted = std::make_shared<Body>();
        decrypted->memory = *plain;
        decrypted->size = plain->size();
        segmentReady(index, decrypted);
    });
}

// Holds the segment back until its initialisation section is in m_shared, then queues it for
// writing. The place in m_activeSegments is kept through download, key, decryption and section,
// and is freed only here or when the download ends.
void ZRHLSSegmentDownloader::segmentReady(qsizetype index, const std::shared_ptr<Body>& body)
{
    const std::optional<ZRHLSPlaylist::Map> map = m_segments.at(index).map;
    const auto ready = [this, index, body](const std::optional<QByteArray>&, const QString&) {
        if (!m_running)
            return;
        --m_activeSegments;
        // Another track waiting for a slot gets this one first.
        if (m_options.segmentSlots)
            m_options.segmentSlots->give();
        m_ready.insert(index, body);
        writeReadySegments();
        startSegments();
    };
    // A resumed file already holds the one initialisation section of its stream.
    if (!map || (m_oneMapOnly && sharedKey(map->uri, map->byteRange) == m_writtenMapKey)) {
        ready(std::nullopt, {});
        return;
    }
    fetchShared(map->uri, map->byteRange, [this, ready](const std::optional<QByteArray>& mapData, const QString& error) {
        if (!mapData) {
            finish(Outcome::Failed, Localized("The stream's initialisation section could not be downloaded: %1").arg(error));
            return;
        }
        ready(mapData, error);
    });
}

// Writes as far as the segments are ready without a gap. If 1 and 2 arrive before 0, they wait in
// m_ready, and the arrival of 0 writes all three.
void ZRHLSSegmentDownloader::writeReadySegments()
{
    while (m_running && m_ready.contains(m_nextToWrite)) {
        const std::shared_ptr<Body> body = m_ready.take(m_nextToWrite);
        const ZRHLSPlaylist::Segment& segment = m_segments.at(m_nextToWrite);
        const QString mapKey = segment.map ? sharedKey(segment.map->uri, segment.map->byteRange) : QString();
        // The section goes in front of the first segment that uses it and again after each change,
        // not before every segment.
        if (!mapKey.isEmpty() && mapKey != m_writtenMapKey) {
            const QByteArray map = m_shared.value(mapKey);
            if (m_output.write(map) != map.size()) {
                finish(Outcome::Failed, Localized("The file could not be written: %1").arg(m_output.errorString()));
                return;
            }
            m_bytesWritten += map.size();
        }
        if (!writeBody(*body)) {
            finish(Outcome::Failed, Localized("The file could not be written: %1").arg(m_output.errorString()));
            return;
        }
        // Readers of the growing file (ffmpeg's pipe) see each segment once it is counted.
        m_output.flush();
        // Also set when the segment has no section, which clears the key, so a later segment with
        // a section gets it written again.
        m_writtenMapKey = mapKey;
        m_bytesWritten += body->size;
        m_lastWrittenSequence = segment.sequenceNumber;
        ++m_nextToWrite;
        if (m_nextToWrite == 1)
            ZRDebugLog::log(QStringLiteral("First segment of %1 written").arg(m_playlistURL.toDisplayString()));
        emit progress(m_segmentsBefore + m_nextToWrite, m_segmentsBefore + m_segments.size(), m_bytesWritten);
    }
    // m_running is tested again because a receiver of progress may have called stop(). For a live
    // stream, catching up with the queue is not the end; m_playlistEnded must be set as well.
    if (m_running && m_playlistEnded && m_nextToWrite == m_segments.size())
        finish(Outcome::Completed);
}

bool ZRHLSSegmentDownloader::writeBody(Body& body)
{
    if (!body.file)
        return m_output.write(body.memory) == body.memory.size();
    // append() leaves the position at the end of the temporary file.
    if (!body.file->seek(0))
        return false;
    QByteArray chunk;
    while (!(chunk = body.file->read(readBufferSize)).isEmpty()) {
        if (m_output.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// Streams one segment into a Body and calls `completion` with the Body, or with null and an error
// text. Each retry makes a new request and a new Body, so bytes of a broken attempt are not mixed
// in.
void ZRHLSSegmentDownloader::fetchBody(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range, qint64 sizeLimit,
    int attemptsLeft, const BodyCompletion& completion)
{
    if (!isWebLink(url)) {
        completion(nullptr, Localized("Not a web link: %1").arg(url.toDisplayString()));
        return;
    }
    if (!m_manager) {
        completion(nullptr, Localized("No network access."));
        return;
    }
    QNetworkReply* reply = m_manager->get(requestFor(url, range, m_options.headers, m_options.stallTimeoutMs));
    // Qt stops reading from the connection when this much is unread, so a fast server cannot fill
    // memory ahead of the disk.
    reply->setReadBufferSize(readBufferSize);
    m_replies.insert(reply);
    auto body = std::make_shared<Body>();
    const QString spillFolder = QFileInfo(m_output.fileName()).absolutePath();
    const auto read = [this, reply, body, range, sizeLimit, spillFolder] {
        // True only before the first bytes of a ranged request are handled: take is set below and
        // does not become negative again. The status is known by then, and it tells whether the
        // range still has to be cut out.
        if (body->size == 0 && body->skip == 0 && body->take < 0 && range) {
            // A server that ignores Range sends the whole file: the range is cut out of it.
            const bool whole = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            body->skip = whole ? range->offset : 0;
            body->take = range->length;
        }
        if (!body->append(reply->readAll(), spillFolder)) {
            // abort() leads to the finished handler, which finds body->error set and reports it.
            reply->abort();
            return;
        }
        if (body->size > sizeLimit) {
            body->error = Localized("The segment is larger than %1 MB.").arg(sizeLimit / (1024 * 1024));
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, read);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, read, url, range, sizeLimit, attemptsLeft, completion] {
        m_replies.remove(reply);
        reply->deleteLater();
        if (!m_running)
            return;
        // Collects what arrived after the last readyRead.
        if (reply->error() == QNetworkReply::NoError)
            read();
        // Tested before the reply's own error, since the abort in `read` causes one too. A full
        // disk or an oversized segment would fail again, so these are not retried.
        if (!body->error.isEmpty()) {
            completion(nullptr, body->error);
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            if (attemptsLeft > 1) {
                QTimer::singleShot(retryDelayMs, this, [this, url, range, sizeLimit, attemptsLeft, completion] {
                    if (m_running)
                        fetchBody(url, range, sizeLimit, attemptsLeft - 1, completion);
                });
                return;
            }
            completion(nullptr, reply->errorString());
            return;
        }
        // Catches a range that runs past the end. For 500 bytes at offset 1000 in a file of 1200
        // bytes, only 200 are kept and the segment is refused.
        if (range && body->size != range->length) {
            completion(nullptr, Localized("The byte range %1@%2 lies beyond the end of the file.").arg(range->length).arg(range->offset));
            return;
        }
        completion(body, {});
    });
}

// The counterpart of fetchBody() for small resources: the data stays in the reply until it is
// finished and is then handed over as one array. After `finish()` the completion is not called.
void ZRHLSSegmentDownloader::fetch(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range, int attemptsLeft,
                                   const Completion& completion)
{
    if (!isWebLink(url)) {
        completion(std::nullopt, Localized("Not a web link: %1").arg(url.toDisplayString()));
        return;
    }
    if (!m_manager) {
        completion(std::nullopt, Localized("No network access."));
        return;
    }
    QNetworkReply* reply = m_manager->get(requestFor(url, range, m_options.headers, m_options.stallTimeoutMs));
    m_replies.insert(reply);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        // The abort ends the request with an error, which the finished handler treats like any
        // other failed transfer.
        if (received > sharedResourceLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, range, attemptsLeft, completion] {
        m_replies.remove(reply);
        reply->deleteLater();
        if (!m_running)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            if (attemptsLeft > 1) {
                QTimer::singleShot(retryDelayMs, this, [this, url, range, attemptsLeft, completion] {
                    if (m_running)
                        fetch(url, range, attemptsLeft - 1, completion);
                });
                return;
            }
            completion(std::nullopt, reply->errorString());
            return;
        }
        QByteArray data = reply->readAll();
        // A server that ignores Range sends the whole file.
        if (range && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            data = data.mid(range->offset, range->length);
        if (range && data.size() != range->length) {
            completion(std::nullopt, Localized("The byte range %1@%2 lies beyond the end of the file.").arg(range->length).arg(range->offset));
            return;
        }
        completion(data, {});
    });
}

// Answers from m_shared at once if it can, so `completion` may run before this returns. Otherwise
// callers wanting the same resource join one list, and only the first of them starts a request.
void ZRHLSSegmentDownloader::fetchShared(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range,
                                         const Completion& completion)
{
    const QString key = sharedKey(url, range);
    if (const auto known = m_shared.constFind(key); known != m_shared.constEnd()) {
        completion(*known, {});
        return;
    }
    QList<Completion>& waiters = m_sharedWaiters[key];
    waiters.append(completion);
    if (waiters.size() > 1)
        return;
    fetch(url, range, 1 + qMax(0, m_options.retriesPerSegment), [this, key](const std::optional<QByteArray>& data, const QString& error) {
        // Stored before the waiters run, because writeReadySegments() takes the section's bytes
        // from m_shared. A failure is not stored.
        if (data)
            m_shared.insert(key, *data);
        // The list is taken out first, since a waiter can start new work that calls fetchShared()
        // again.
        const QList<Completion> waiting = m_sharedWaiters.take(key);
        for (const Completion& waiter : waiting) {
            // A waiter may have ended the download, for example by failing to decrypt; the others
            // then have nothing left to do.
            if (!m_running)
                return;
            waiter(data, error);
        }
    });
}

// Ends the download once: m_running is cleared first, so later calls return at once. The signal is
// sent last, when the timers are stopped, the replies aborted and the file closed, so a receiver
// can open the finished file.
void ZRHLSSegmentDownloader::finish(Outcome outcome, const QString& errorText, bool isProtected)
{
    if (!m_running)
        return;
    m_running = false;
    m_reloadTimer.stop();
    m_stopTimer.stop();
    if (m_options.segmentSlots) {
        // Drops this track's waiting request before giving slots back, so that none of them is
        // granted to the download that is ending.
        m_options.segmentSlots->forget(this);
        for (; m_activeSegments > 0; --m_activeSegments)
            m_options.segmentSlots->give();
    }
    // The set is emptied before the aborts, and each reply is disconnected first, so no finished
    // handler runs for them.
    const QSet<QNetworkReply*> replies = std::exchange(m_replies, {});
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_output.close();
    Result result;
    result.outcome = outcome;
    result.errorText = errorText;
    result.isProtected = isProtected;
    result.segmentsWritten = m_segmentsBefore + m_nextToWrite;
    result.bytesWritten = m_bytesWritten;
    emit finished(result);
}
