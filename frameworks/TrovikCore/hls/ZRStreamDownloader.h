#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/hls/ZRStreamDownload.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>

// What HLS and DASH downloads share: the selected rendition's tracks (video, audio or both
// together) are fetched into partial files beside the target, joined into an MP4 by ffmpeg
// (live recordings stay transport streams when usesTSForLiveStreams is on) and checked
// before the download counts as complete. Pausing keeps every track's segments: resuming,
// also in a later session, fetches only what is missing.
class ZRStreamDownloader : public ZRDownloader {
    Q_OBJECT
public:
    using ZRDownloader::ZRDownloader;
    ~ZRStreamDownloader() override;

    QString fileNamePathExtension() const override;
    // The stream is already joined into an MP4; it is converted again only when re-encoding is forced.
    bool remuxesToMP4() const override;
    void discardPartialData() override;

protected:
    struct Plan {
        QList<ZRStreamDownload::Track> tracks;   // partial paths and resume points are filled in here
        ZRStreamCheck::Expectation expected;
    };
    using PlanCompletion = std::function<void(const std::optional<Plan>& plan, const std::optional<ZRError>& error)>;

    // The tracks of the selected rendition; may ask the network first.
    virtual void planTracks(const PlanCompletion& completion) = 0;
    virtual bool isLiveRecording() const = 0;
    // A live recording is left in the segments' own container (the transport-stream setting).
    virtual bool keepsLiveSegmentsAsTheyAre() const { return false; }

    // The running download found its playlist live (a master's variant says nothing of it beforehand).
    bool streamIsLive() const { return m_stream && m_stream->isLive(); }

    void beginTransfer() override;
    void suspendTransfer() override;
    bool endRecording() override;
    void automaticStopDateChanged() override;
    void writeJson(QJsonObject& object) const override;
    void readJson(const QJsonObject& object) override;

private:
    void startTracks(Plan plan);
    void streamFinished(const ZRStreamDownload::Result& result);
    bool joinsWithFFmpeg() const;
    QString trackPartialPath(qsizetype index) const;
    QString joinedPath() const;
    static QString identityOf(const QList<ZRStreamDownload::Track>& tracks);

    QPointer<ZRStreamDownload> m_stream;
    qsizetype m_trackCount = 0;
    // What the partial files hold, for the tracks named by m_resumeIdentity.
    QList<ZRHLSSegmentDownloader::ResumePoint> m_resume;
    QString m_resumeIdentity;
    QString m_writtenExtension;
    int m_planning = 0;   // counts beginTransfer() calls, so a late plan of a paused run is dropped
    QElapsedTimer m_sinceLastReport;
};
