#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QPointer>

class ZRFFmpegRunner;
struct ZRResourceFetchResult;

// Downloads a DASH stream with ffmpeg, which joins the chosen renditions into an MP4 without
// re-encoding. The manifest is read first: a protected one ends the download before ffmpeg runs.
// ffmpeg writes "<target>.part", renamed once complete; pausing or stopping ends ffmpeg and
// drops the partial file, since ffmpeg cannot continue one.
class ZRDASHDownloader : public ZRDownloader {
    Q_OBJECT
public:
    static inline const QString className = QStringLiteral("ZRDASHDownloader");
    static ZRDownloaderClass downloaderClassDescription();
    static void registerKind();
    static bool isDASHURL(const QUrl& url);
    static bool isDASHContentType(const QString& contentType);
    // ffmpeg's arguments; the manifest and everything it names are read over HTTP(S) only.
    static QStringList ffmpegArguments(const QUrl& manifestURL, const QString& outputPath, const std::optional<QUrl>& referer);

    ZRDASHDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr);
    ~ZRDASHDownloader() override;

    QString downloaderClassName() const override { return className; }
    QString fileNamePathExtension() const override { return QStringLiteral("mp4"); }
    // ffmpeg already wrote an MP4; it is converted again only when re-encoding is forced.
    bool remuxesToMP4() const override;
    bool needsPreparation() const override { return !m_manifestRead; }

protected:
    void prepareDownload(const std::optional<ZRVideoQuality>& previousSelection) override;
    void beginTransfer() override;
    void suspendTransfer() override;
    void writeJson(QJsonObject& object) const override;
    void readJson(const QJsonObject& object) override;

private:
    // Reads the manifest; `done` gets the reason it cannot be downloaded, if any.
    void readManifest(std::function<void(const std::optional<ZRError>&)> done);
    std::optional<ZRError> manifestFetched(const ZRResourceFetchResult& result);
    void runFFmpeg();
    void ffmpegProgressed(double seconds);
    void ffmpegFinished(bool succeeded, const QString& errorText);

    QPointer<ZRFFmpegRunner> m_runner;
    bool m_manifestRead = false;
    std::optional<double> m_duration;
};
