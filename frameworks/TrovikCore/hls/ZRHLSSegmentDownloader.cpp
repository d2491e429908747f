#include "TrovikCore/hls/ZRHLSSegmentDownloader.h"

#include "TrovikCore/hls/ZRHLSDecryptor.h"
#include "ZRCore/ZRLocalization.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

constexpr int playlistRetries = 3;
constexpr int retryDelayMs = 300;
constexpr int shortestReloadMs = 200;

bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString sharedKey(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range)
{
    QString key = url.toString(QUrl::FullyEncoded);
    if (range)
        key += QStringLiteral("#%1@%2").arg(range->length).arg(range->offset);
    return key;
}

} // namespace

ZRHLSSegmentDownloader::ZRHLSSegmentDownloader(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
{
    m_reloadTimer.setSingleShot(true);
    m_stopTimer.setSingleShot(true);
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

ZRHLSSegmentDownloader::~ZRHLSSegmentDownloader()
{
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
    loadPlaylist();
}

bool ZRHLSSegmentDownloader::openOutput(const QString& outputPath)
{
    m_output.setFileName(outputPath);
    const std::optional<ResumePoint> resume = m_options.resumeFrom;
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

void ZRHLSSegmentDownloader::setStopDate(const std::optional<QDateTime>& stopDate)
{
    m_options.stopDate = stopDate;
    if (m_running)
        armStopTimer();
}

void ZRHLSSegmentDownloader::armStopTimer()
{
    constexpr qint64 longestWaitMs = 60 * 60 * 1000;
    if (!m_options.stopDate) {
        m_stopTimer.stop();
        return;
    }
    m_stopTimer.start(int(qBound<qint64>(0, QDateTime::currentDateTime().msecsTo(*m_options.stopDate), longestWaitMs)));
}

ZRHLSSegmentDownloader::ResumePoint ZRHLSSegmentDownloader::resumePoint() const
{
    return { m_lastWrittenSequence, m_segmentsBefore + m_nextToWrite, m_bytesWritten, m_writtenMapKey };
}

void ZRHLSSegmentDownloader::stop()
{
    if (m_running)
        finish(Outcome::Stopped);
}

void ZRHLSSegmentDownloader::loadPlaylist()
{
    fetch(m_playlistURL, std::nullopt, 1, [this](const std::optional<QByteArray>& data, const QString& error) {
        playlistLoaded(data, error);
    });
}

void ZRHLSSegmentDownloader::playlistLoaded(const std::optional<QByteArray>& data, const QString& error)
{
    const std::optional<ZRHLSPlaylist> playlist = data ? ZRHLSPlaylist::parse(*data, m_playlistURL) : std::nullopt;
    if (playlist && playlist->isMaster) {
        finish(Outcome::Failed, Localized("The link leads to a list of streams, not to one stream."));
        return;
    }
    if (!playlist) {
        if (++m_playlistFailures <= playlistRetries) {
            m_reloadTimer.start(retryDelayMs * m_playlistFailures);
        } else if (m_isLive) {
            // A live stream whose playlist goes away has ended: keep what it sent.
            m_playlistEnded = true;
            writeReadySegments();
        } else {
            finish(Outcome::Failed, data ? Localized("The stream's playlist could not be read.") : error);
        }
        return;
    }
    m_playlistFailures = 0;
    if (playlist->isProtected) {
        finish(Outcome::Failed, Localized("This stream is protected and cannot be downloaded."), true);
        return;
    }
    m_isLive = playlist->isLive();
    m_targetDuration = playlist->targetDuration;
    m_playlistEnded = !m_isLive;

    const qsizetype before = m_segments.size();
    for (const ZRHLSPlaylist::Segment& segment : playlist->segments) {
        if (segment.sequenceNumber <= m_lastQueuedSequence)
            continue;
        const bool linksOk = isWebLink(segment.uri) && (!segment.key || isWebLink(segment.key->uri))
            && (!segment.map || isWebLink(segment.map->uri));
        if (!linksOk) {
            finish(Outcome::Failed, Localized("The stream names a segment that is not a web link."));
            return;
        }
        if (segment.key && segment.key->method != ZRHLSPlaylist::Key::Method::AES128) {
            finish(Outcome::Failed, Localized("This stream is protected and cannot be downloaded."), true);
            return;
        }
        m_segments.append(segment);
        m_lastQueuedSequence = segment.sequenceNumber;
    }
    emit progress(m_segmentsBefore + m_nextToWrite, m_segmentsBefore + m_segments.size(), m_bytesWritten);
    if (!m_playlistEnded)
        scheduleReload(m_segments.size() != before);
    startSegments();
    writeReadySegments();
}

void ZRHLSSegmentDownloader::scheduleReload(bool playlistChanged)
{
    // An unchanged playlist is asked again after half the target duration.
    const double seconds = playlistChanged ? m_targetDuration : m_targetDuration / 2;
    m_reloadTimer.start(qMax(shortestReloadMs, int(seconds * 1000)));
}

void ZRHLSSegmentDownloader::startSegments()
{
    while (m_running && m_activeSegments < m_options.maximumConcurrentSegments && m_nextToStart < m_segments.size()) {
        const qsizetype index = m_nextToStart++;
        const ZRHLSPlaylist::Segment& segment = m_segments.at(index);
        ++m_activeSegments;
        fetch(segment.uri, segment.byteRange, 1 + qMax(0, m_options.retriesPerSegment),
              [this, index](const std::optional<QByteArray>& data, const QString& error) {
                  if (!data) {
                      finish(Outcome::Failed, Localized("Segment %1 could not be downloaded: %2").arg(index + 1).arg(error));
                      return;
                  }
                  segmentLoaded(index, *data);
              });
    }
}

void ZRHLSSegmentDownloader::segmentLoaded(qsizetype index, const QByteArray& data)
{
    const ZRHLSPlaylist::Segment& segment = m_segments.at(index);
    if (!segment.key) {
        segmentReady(index, data);
        return;
    }
    const ZRHLSPlaylist::Key key = *segment.key;
    const QByteArray iv = key.iv.value_or(ZRHLSPlaylist::sequenceIV(segment.sequenceNumber));
    fetchShared(key.uri, std::nullopt, [this, index, data, iv](const std::optional<QByteArray>& keyData, const QString& error) {
        if (!keyData) {
            finish(Outcome::Failed, Localized("The stream's key could not be downloaded: %1").arg(error));
            return;
        }
        const std::optional<QByteArray> plain = ZRHLSDecryptor::decrypt(data, *keyData, iv);
        if (!plain) {
            finish(Outcome::Failed, Localized("Segment %1 could not be decrypted.").arg(index + 1));
            return;
        }
        segmentReady(index, *plain);
    });
}

void ZRHLSSegmentDownloader::segmentReady(qsizetype index, const QByteArray& data)
{
    const std::optional<ZRHLSPlaylist::Map> map = m_segments.at(index).map;
    const auto ready = [this, index, data](const std::optional<QByteArray>&, const QString&) {
        if (!m_running)
            return;
        --m_activeSegments;
        m_ready.insert(index, data);
        writeReadySegments();
        startSegments();
    };
    if (!map) {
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

void ZRHLSSegmentDownloader::writeReadySegments()
{
    while (m_running && m_ready.contains(m_nextToWrite)) {
        const QByteArray data = m_ready.take(m_nextToWrite);
        const ZRHLSPlaylist::Segment& segment = m_segments.at(m_nextToWrite);
        const QString mapKey = segment.map ? sharedKey(segment.map->uri, segment.map->byteRange) : QString();
        QByteArray chunk;
        if (!mapKey.isEmpty() && mapKey != m_writtenMapKey)
            chunk = m_shared.value(mapKey);
        chunk += data;
        if (m_output.write(chunk) != chunk.size()) {
            finish(Outcome::Failed, Localized("The file could not be written: %1").arg(m_output.errorString()));
            return;
        }
        m_writtenMapKey = mapKey;
        m_bytesWritten += chunk.size();
        m_lastWrittenSequence = segment.sequenceNumber;
        ++m_nextToWrite;
        emit progress(m_segmentsBefore + m_nextToWrite, m_segmentsBefore + m_segments.size(), m_bytesWritten);
    }
    if (m_running && m_playlistEnded && m_nextToWrite == m_segments.size())
        finish(Outcome::Completed);
}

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
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto& [name, value] : std::as_const(m_options.headers))
        request.setRawHeader(name, value);
    if (range)
        request.setRawHeader("Range", QStringLiteral("bytes=%1-%2").arg(range->offset).arg(range->offset + range->length - 1).toLatin1());
    QNetworkReply* reply = m_manager->get(request);
    m_replies.insert(reply);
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
        completion(data, {});
    });
}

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
        if (data)
            m_shared.insert(key, *data);
        const QList<Completion> waiting = m_sharedWaiters.take(key);
        for (const Completion& waiter : waiting) {
            if (!m_running)
                return;
            waiter(data, error);
        }
    });
}

void ZRHLSSegmentDownloader::finish(Outcome outcome, const QString& errorText, bool isProtected)
{
    if (!m_running)
        return;
    m_running = false;
    m_reloadTimer.stop();
    m_stopTimer.stop();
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
