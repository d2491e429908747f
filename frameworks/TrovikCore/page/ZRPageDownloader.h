#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/page/ZRPageMedia.h"

#include <QPointer>

// A web page with media on it. Preparing fetches the page and reads its media: the first
// item's renditions become this download's qualities and its tracks the subtitle qualities;
// further items join the queue as downloads of their own, forming a playlist. A page without
// media ends with error 16, protected media with 17. The bytes are fetched by the downloader
// kind the chosen rendition needs (a file, a stream); this one postprocesses the result.
class ZRPageDownloader : public ZRDownloader {
    Q_OBJECT
public:
    static inline const QString className = QStringLiteral("ZRPageDownloader");
    static ZRDownloaderClass downloaderClassDescription();
    static void registerKind();
    static bool isPageContentType(const QString& contentType);

    ZRPageDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr);
    ~ZRPageDownloader() override;

    QString downloaderClassName() const override { return className; }
    QString fileNamePathExtension() const override;
    bool needsPreparation() const override { return qualities().isEmpty(); }
    void discardPartialData() override;

    // The download for one item of a page (public for the playlist entries it makes).
    void applyItem(const ZRPageMedia& page, const ZRPageMedia::Item& item);

protected:
    void prepareDownload(const std::optional<ZRVideoQuality>& previousSelection) override;
    void beginTransfer() override;
    void suspendTransfer() override;
    bool endRecording() override;
    void automaticStopDateChanged() override;
    void writeJson(QJsonObject& object) const override;
    void readJson(const QJsonObject& object) override;
    // What the page offers, however it was found: the first item becomes this download, the
    // others join the queue.
    void mediaFound(const ZRPageMedia& page, const QUrl& pageURL);

private:
    void pageFetched(const QByteArray& html, const QUrl& pageURL);
    ZRDownloader* makeInner();
    void innerStateChanged(State state);

    QPointer<ZRDownloader> m_inner;
    QJsonObject m_savedInner;
};
