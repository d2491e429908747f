#pragma once

#include "TrovikCore/ZRDownloader.h"

#include <QPointer>

class ZRHLSSegmentDownloader;

// Downloads an HLS stream. Preparing reads the playlist: a master playlist's variants become
// the qualities. The segments of the chosen one are joined into "<target>.part", which is then
// remuxed to MP4 (live recordings stay transport streams when usesTSForLiveStreams is on). A
// live stream is recorded until stopped or its stop date; stopping keeps what was recorded.
class ZRHLSDownloader : public ZRDownloader {
    Q_OBJECT
public:
    static inline const QString className = QStringLiteral("ZRHLSDownloader");
    static ZRDownloaderClass downloaderClassDescription();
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
    void writeJson(QJsonObject& object) const override;
    void readJson(const QJsonObject& object) override;

private:
    void playlistFetched(const QByteArray& body, const QUrl& finalURL, const std::optional<ZRVideoQuality>& previousSelection);
    void segmentsFinished(int outcome, const QString& errorText, bool isProtected);
    bool isLiveRecording() const;

    QPointer<ZRHLSSegmentDownloader> m_segments;
    bool m_playlistRead = false;
};
