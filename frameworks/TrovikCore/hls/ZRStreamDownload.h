#pragma once

#include "TrovikCore/hls/ZRHLSSegmentDownloader.h"
#include "TrovikCore/hls/ZRStreamCheck.h"
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/postprocessing/ZRFFmpegRunner.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QNetworkAccessManager;
namespace Platform {
class NamedPipeWriter;
}

// Fetches the tracks of one stream (HLS media playlists or DASH segment lists) side by side,
// each into its own partial file, and makes the finished file with ffmpeg: the tracks are fed
// to one ffmpeg while they arrive (the first through its standard input, audio beside video
// through a named pipe each), so joining overlaps the download; tracks in several parts (DASH
// periods) are joined with explicit maps once all are there.
// The result is then checked against what the manifest promised: by what ffmpeg reports it
// wrote when that shows it right, else by ffprobe.
class ZRStreamDownload : public QObject {
    Q_OBJECT
public:
    enum class TrackKind { Video, Audio, Muxed };

    struct Track {
        TrackKind kind = TrackKind::Muxed;
        QUrl playlistURL;                                       // an HLS media playlist, or
        std::optional<QList<ZRHLSPlaylist::Segment>> segments;  // the segments themselves, or
        std::function<void(const QObject*, const ZRHLSSegmentDownloader::Options::PlaylistCompletion&)> playlistSource; // a live source
        QString partialPath;
        std::optional<ZRHLSSegmentDownloader::ResumePoint> resumeFrom;
        int part = 0;   // tracks of one kind in several parts (DASH periods) are joined in part order
    };

    struct Request {
        QList<Track> tracks;
        QString outputPath;
        // False: one track's segments are the file as they are (no ffmpeg run).
        bool joinsWithFFmpeg = true;
        std::optional<ZRFFmpegLocator::Tools> tools;
        ZRHLSSegmentDownloader::Options segmentOptions;  // concurrency, headers, stop date
        // Without a duration, the tracks' own playlists give it (none for a live one).
        ZRStreamCheck::Expectation expected;
    };

    enum class Outcome {
        Completed,        // outputPath holds the checked file; the partial files are gone
        Failed,           // fetching failed; the partial files are left to the caller
        JoiningFailed,    // ffmpeg failed; the partial files are kept for a retry
        CheckFailed,      // outputPath holds a file that is not what the stream promised
    };

    struct Result {
        Outcome outcome = Outcome::Failed;
        QString errorText;
        bool isProtected = false;
        QString formatName;   // ffprobe's name of the container written
    };

    explicit ZRStreamDownload(QNetworkAccessManager* network, QObject* parent = nullptr);
    // Ends fetching and ffmpeg; the partial files stay, a half-joined output does not.
    ~ZRStreamDownload() override;

    void start(const Request& request);
    // A live recording ends with what it has.
    void stop();
    void setStopDate(const std::optional<QDateTime>& stopDate);
    // A track's playlist turned out to have no end: the download is a recording.
    bool isLive() const;
    // Per track, how far its partial file holds the stream.
    QList<ZRHLSSegmentDownloader::ResumePoint> resumePoints() const;

signals:
    void progress(qint64 segmentsWritten, qint64 segmentsKnown, qint64 bytesWritten);
    void finished(const ZRStreamDownload::Result& result);

private:
    struct Running {
        QPointer<ZRHLSSegmentDownloader> segments;
        ZRHLSSegmentDownloader::ResumePoint resume;
        qint64 written = 0;
        qint64 known = 0;
        bool done = false;
        std::optional<double> duration;
        // Fed to ffmpeg while it arrives: read back from the partial file up to what is written.
        std::shared_ptr<QFile> pipeSource;
        qint64 fed = 0;
        QPointer<Platform::NamedPipeWriter> namedPipe;   // none: ffmpeg's standard input
    };

    void trackFinished(int index, const ZRHLSSegmentDownloader::Result& result);
    void startPipe();
    void feedPipe();
    void feedTrack(Running& running);
    bool pipesEveryTrack() const;
    void startJoin();
    QStringList joinArguments();
    void ffmpegFinished(const ZRFFmpegRunner::Result& result);
    // Against what the manifest promised; none when the file is right.
    std::optional<QString> problemWith(const ZRMediaProbe::Info& info) const;
    void check();
    void removePartialFiles();
    void end(Outcome outcome, const QString& errorText = {}, bool isProtected = false, const QString& formatName = {});
    void stopEverything();
    void removeJoinFiles();

    QPointer<QNetworkAccessManager> m_network;
    Request m_request;
    QList<Running> m_tracks;
    QPointer<ZRFFmpegRunner> m_ffmpeg;
    QPointer<ZRFFmpegRunner> m_probe;
    bool m_piping = false;
    bool m_feeding = false;
    QStringList m_joinFiles;   // concat lists written for the join
    bool m_ended = false;
    bool m_stopped = false;
    bool m_joining = false;
};
