#pragma once

#include "TrovikCore/dash/ZRDASHManifest.h"
#include "TrovikCore/hls/ZRStreamDownloader.h"

#include <QPointer>

struct ZRResourceFetchResult;

// Downloads a DASH stream as HLS streams are: the manifest is read (a protected one ends the
// download before anything is fetched), the best video and the best audio representation
// (or the one that carries both) become the tracks, their segments of every period are
// fetched in parallel and joined with explicit maps. Its subtitle representations that are
// one file each become subtitle tracks. A live manifest is recorded as a live HLS stream is:
// read again as it asks, until stopped or the stop date, keeping what was recorded.
class ZRDASHDownloader : public ZRStreamDownloader {
    Q_OBJECT
public:
    static inline const QString className = QStringLiteral("ZRDASHDownloader");
    static ZRDownloaderClass downloaderClassDescription();
    static void registerKind();
    static bool isDASHURL(const QUrl& url);
    static bool isDASHContentType(const QString& contentType);
    // The representations a download of `selectedID` fetches in `period`: the main one first,
    // then the audio beside it, if any.
    static QList<ZRDASHManifest::Representation> chooseRepresentations(const ZRDASHManifest::Period& period, const QString& selectedID);

    ZRDASHDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr);
    ~ZRDASHDownloader() override;

    QString downloaderClassName() const override { return className; }
    QString fileNamePathExtension() const override;
    bool needsPreparation() const override { return !m_manifestRead; }

protected:
    void prepareDownload(const std::optional<ZRVideoQuality>& previousSelection) override;
    void planTracks(const PlanCompletion& completion) override;
    bool isLiveRecording() const override { return m_isLive; }
    void writeJson(QJsonObject& object) const override;
    void readJson(const QJsonObject& object) override;

private:
    // Reads the manifest; `done` gets it, or the reason it cannot be downloaded.
    void readManifest(std::function<void(const std::optional<ZRDASHManifest>&, const std::optional<ZRError>&)> done);
    std::optional<ZRError> manifestFetched(const ZRResourceFetchResult& result, std::optional<ZRDASHManifest>& manifest);
    void offerQualities(const ZRDASHManifest& manifest, const QUrl& manifestURL, const std::optional<ZRVideoQuality>& previousSelection);
    // Reads the sidx of every SegmentBase representation that still needs it, then calls `done`.
    void readIndexes(std::shared_ptr<QList<ZRDASHManifest::Representation>> representations, qsizetype from,
        std::function<void(const std::optional<ZRError>&)> done);
    // The current segments of one live track, read from the manifest at every reload.
    Plan livePlan(const ZRDASHManifest& manifest, const QString& selected);
    void readLiveTrack(qsizetype trackIndex, const ZRHLSSegmentDownloader::Options::PlaylistCompletion& completion);

    bool m_manifestRead = false;
    bool m_isLive = false;
    std::optional<double> m_duration;
};
