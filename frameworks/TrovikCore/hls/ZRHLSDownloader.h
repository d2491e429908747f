#pragma once

#include "TrovikCore/hls/ZRHLSPlaylist.h"
#include "TrovikCore/hls/ZRStreamDownloader.h"

// Downloads an HLS stream. Preparing reads the playlist: a master playlist's variants become
// the qualities (I-frame playlists never do), its subtitle renditions the subtitle tracks.
// A variant whose audio is a rendition of its own gets that rendition (the one whose name the
// audio-title setting lists first, else the user's language, else the default, else the first)
// as a second track. A live stream is recorded until
// stopped or its stop date; stopping keeps what was recorded.
class ZRHLSDownloader : public ZRStreamDownloader {
    Q_OBJECT
public:
    static inline const QString className = QStringLiteral("ZRHLSDownloader");
    static ZRDownloaderClass downloaderClassDescription();
    static void registerKind();
    static bool isHLSURL(const QUrl& url);
    static bool isHLSContentType(const QString& contentType);
    // The audio rendition joined to a variant of `group`; none when the variant carries its own.
    static std::optional<ZRHLSPlaylist::Rendition> audioRendition(const QList<ZRHLSPlaylist::Rendition>& renditions, const QString& group);

    ZRHLSDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr);
    ~ZRHLSDownloader() override;

    QString downloaderClassName() const override { return className; }
    bool needsPreparation() const override { return !m_playlistRead; }

protected:
    void prepareDownload(const std::optional<ZRVideoQuality>& previousSelection) override;
    void planTracks(const PlanCompletion& completion) override;
    bool isLiveRecording() const override;
    bool keepsLiveSegmentsAsTheyAre() const override;
    void writeJson(QJsonObject& object) const override;
    void readJson(const QJsonObject& object) override;

private:
    // What the master playlist says of one variant beyond its quality.
    struct VariantTracks {
        QUrl audioURL;
        bool hasVideo = false;
        bool hasAudio = false;
        friend bool operator==(const VariantTracks&, const VariantTracks&) = default;
    };

    void playlistFetched(const QByteArray& body, const QUrl& finalURL, const std::optional<ZRVideoQuality>& previousSelection);

    bool m_playlistRead = false;
    QHash<QString, VariantTracks> m_variantTracks;   // by the variant's link
};
