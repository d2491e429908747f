#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/hls/ZRHLSSegmentDownloader.h"

#include <QPointer>

// Downloads an HLS stream. Preparing reads the playlist: a master playlist's variants become
// the qualities. The segments of the chosen one are joined into "<target>.part", which is then
// remuxed to MP4 (live recordings stay transport streams when usesTSForLiveStreams is on). A
// live stream is recorded until stopped or its stop date; stopping keeps what was recorded.
// Pausing keeps the segments joined so far: resuming (also in a later session) appends the rest.
class ZRHLSDownloader : public ZRDownloader {
    Q_OBJECT
public:
    static inline const QString className = QStringLiteral("ZRHLSDownloader");
    static ZRDownloaderClass downloaderClassDescription();
    static void registerKind();
    static bool isHLSURL(const QUrl& url);
    static bool isHLSContentType(const QString& contentType);

    ZRHLSDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr);
    ~ZRHLSDownloader() override;

    QString downloaderClassName() const override { return className; }
    QString fileNamePathExtension() const override;
    bool remuxesToMP4() const override;
    bool needsPreparation() const override { return !m_playlistRead; }

protected:
    void prepareDownload(const std::optional<ZRVideoQuality>& previousSelection) override;
    void beginTransfer() override;
    void suspendTransfer() override;
    bool endRecording() override;
    void automaticStopDateChanged() override;
    void writeJson(QJsonObject& object) const override;
    void readJson(const QJsonObject& object) override;

private:
    void playlistFetched(const QByteArray& body, const QUrl& finalURL, const std::optional<ZRVideoQuality>& previousSelection);
    void segmentsFinished(int outcome, const QString& errorText, bool isProtected);
    bool isLiveRecording() const;
    std::optional<ZRHLSSegmentDownloader::ResumePoint> usableResumePoint() const;

    QPointer<ZRHLSSegmentDownloader> m_segments;
    bool m_playlistRead = false;
    // What the partial file holds of the stream at m_resumeURL.
    std::optional<ZRHLSSegmentDownloader::ResumePoint> m_resume;
    QUrl m_resumeURL;
};
