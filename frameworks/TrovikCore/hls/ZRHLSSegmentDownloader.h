#pragma once

#include "TrovikCore/hls/ZRHLSPlaylist.h"
#include "TrovikCore/hls/ZRSegmentSlots.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads the segments of an HLS media playlist (or a list of segments given whole), a few
// at a time, decrypts AES-128 segments and appends them in order to one file. Segments are
// streamed to disk as they arrive, within a size limit; a server that stops sending is
// given up on after the stall timeout, as for files. A live playlist is reloaded every
// target duration and followed until stop(), the stop date or its end.
class ZRHLSSegmentDownloader : public QObject {
    Q_OBJECT
public:
    // How far the file holds the stream, so a later run appends instead of starting over.
    struct ResumePoint {
        qint64 lastSequence = -1;   // media sequence number of the last segment written
        qint64 segmentsWritten = 0;
        qint64 bytesWritten = 0;
        QString initSectionKey;     // the initialisation section last written, empty for none
    };

    struct Options {
        int maximumConcurrentSegments = 4;
        // Shared with the download's other tracks, which together keep to its number; none: this track's own.
        std::shared_ptr<ZRSegmentSlots> segmentSlots;
        int retriesPerSegment = 3;
        std::optional<QDateTime> stopDate;
        QList<QPair<QByteArray, QByteArray>> headers; // sent with every request
        // Continue the file from here; a file shorter than the point is started over.
        std::optional<ResumePoint> resumeFrom;
        // The segments to fetch instead of reading a playlist; numbered by sequenceNumber.
        std::optional<QList<ZRHLSPlaylist::Segment>> segments;
        // Reads the media playlist instead of fetching the link, at the start and at every reload
        // (a live DASH manifest made into one); no value and an error text when it cannot.
        using PlaylistCompletion = std::function<void(const std::optional<ZRHLSPlaylist>& playlist, const QString& error)>;
        std::function<void(const QObject* context, const PlaylistCompletion& completion)> playlistSource;
        int stallTimeoutMs = 30000;
        qint64 segmentSizeLimit = qint64(1) << 30;
    };

    enum class Outcome {
        Completed, // every segment of a finished playlist, or a live stream that ended
        Stopped,   // by stop() or the stop date; the file holds what came before
        Failed,
    };

    struct Result {
        Outcome outcome = Outcome::Failed;
        QString errorText;
        bool isProtected = false;
        qint64 segmentsWritten = 0;
        qint64 bytesWritten = 0;
    };

    explicit ZRHLSSegmentDownloader(QNetworkAccessManager* manager, QObject* parent = nullptr);
    ~ZRHLSSegmentDownloader() override;

    // Writes to `outputPath`, replacing what is there unless resuming; `finished` reports the end once.
    void start(const QUrl& mediaPlaylistURL, const QString& outputPath, const Options& options);
    void start(const QUrl& mediaPlaylistURL, const QString& outputPath);
    void stop();
    bool isRunning() const { return m_running; }
    // The playlist last read has no end (yet).
    bool isLive() const { return m_isLive; }
    // Moves (or clears) the stop date of a running download.
    void setStopDate(const std::optional<QDateTime>& stopDate);
    ResumePoint resumePoint() const;
    // How long the stream plays by its playlist (or the given segments); none while live.
    std::optional<double> streamDuration() const;

signals:
    void progress(qint64 segmentsWritten, qint64 segmentsKnown, qint64 bytesWritten);
    void finished(const ZRHLSSegmentDownloader::Result& result);

private:
    struct Body;
    using Completion = std::function<void(const std::optional<QByteArray>& data, const QString& error)>;
    using BodyCompletion = std::function<void(const std::shared_ptr<Body>& body, const QString& error)>;

    void loadPlaylist();
    void playlistLoaded(const std::optional<ZRHLSPlaylist>& playlist, bool readable, const QString& error);
    // False when the download ended over one of them.
    bool queueSegments(const QList<ZRHLSPlaylist::Segment>& segments);
    void scheduleReload(bool playlistChanged);
    // `granted`: called with a slot of the shared ones, which is used or given back.
    void startSegments(bool granted = false);
    void segmentLoaded(qsizetype index, const std::shared_ptr<Body>& body);
    void segmentReady(qsizetype index, const std::shared_ptr<Body>& body);
    void writeReadySegments();
    bool writeBody(Body& body);
    // Small resources (playlists, keys, initialisation sections) are read whole.
    void fetch(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range, int attemptsLeft, const Completion& completion);
    // Segments are streamed, to disk once they grow.
    void fetchBody(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range, qint64 sizeLimit, int attemptsLeft,
        const BodyCompletion& completion);
    // Keys and initialisation sections: fetched once, shared by every segment naming them.
    void fetchShared(const QUrl& url, const std::optional<ZRHLSPlaylist::ByteRange>& range, const Completion& completion);
    void finish(Outcome outcome, const QString& errorText = {}, bool isProtected = false);
    bool openOutput(const QString& outputPath);
    void armStopTimer();

    QPointer<QNetworkAccessManager> m_manager;
    QUrl m_playlistURL;
    Options m_options;
    QFile m_output;
    bool m_running = false;

    QList<ZRHLSPlaylist::Segment> m_segments;
    qint64 m_lastQueuedSequence = -1;
    bool m_playlistEnded = false;
    bool m_isLive = false;
    double m_targetDuration = 0;
    double m_streamDuration = 0;
    bool m_wasLive = false;
    int m_playlistFailures = 0;
    qsizetype m_nextToStart = 0;
    qsizetype m_nextToWrite = 0;
    int m_activeSegments = 0;
    QMap<qsizetype, std::shared_ptr<Body>> m_ready;
    QString m_writtenMapKey;
    QString m_queuedMapKey;          // of the first segment queued
    bool m_oneMapOnly = true;        // every queued segment names the same section
    qint64 m_bytesWritten = 0;
    qint64 m_segmentsBefore = 0;     // written by an earlier run into the same file
    qint64 m_lastWrittenSequence = -1;

    QHash<QString, QByteArray> m_shared;
    QHash<QString, QList<Completion>> m_sharedWaiters;
    QSet<QNetworkReply*> m_replies;
    QTimer m_reloadTimer;
    QTimer m_stopTimer;
};
