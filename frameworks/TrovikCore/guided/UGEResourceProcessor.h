#pragma once

#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/guided/UGEPageReport.h"
#include "TrovikCore/guided/UGERequest.h"
#include "TrovikCore/guided/UGEResourceItems.h"
#include "TrovikCore/transfer/ZRHTTPProbe.h"
#include "TrovikCore/web/ZRWebResource.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <deque>
#include <memory>

// Watches what one browser window's pages load and turns what can be downloaded into
// results: direct media, HLS playlists (the master marked, its variants folded into it when
// asked), DASH manifests, pictures of a useful size and subtitle tracks. Each resource is
// looked at once (by normalised address); stream segments are never listed. Only loads the
// page itself made are checked with the server (with the browser's cookies and the page as
// referrer); what the page's observer reports is taken by its address alone.
// Everything runs on the GUI thread, and every signal is sent there.
class UGEResourceProcessor : public QObject {
    Q_OBJECT
public:
    using BrowserContext = UGEBrowserContext;
    using ExtractedItem = UGEExtractedItem;
    using DownloaderItem = UGEDownloaderItem;
    using DirectDownloadItem = UGEDirectDownloadItem;
    using HLSDownloadItem = UGEHLSDownloadItem;
    using ImageItem = UGEImageItem;
    using SubtitleItem = UGESubtitleItem;

    explicit UGEResourceProcessor(QObject* parent = nullptr);
    ~UGEResourceProcessor() override;

    // The page results are found on; the window sets it as pages commit and get titles.
    // A new page starts its own limits of checks and reports.
    void setBrowserContext(const BrowserContext& context);
    BrowserContext browserContext() const { return m_context; }
    // Variants of a known HLS master playlist are folded into it instead of listed.
    void setCollapsesHLSItems(bool collapses) { m_collapsesHLSItems = collapses; }

    // A load the page itself made (from the request interceptor).
    void processRequest(const UGERequest& request);
    // What the page's observer script sent; refused when it breaks the limits of UGEPageReport.
    // True when it was taken.
    bool processReport(const QVariant& report);

    QList<std::shared_ptr<DownloaderItem>> downloaderItems() const { return m_downloaderItems; }
    QList<std::shared_ptr<ImageItem>> imageItems() const { return m_imageItems; }
    QList<std::shared_ptr<SubtitleItem>> subtitleItems() const { return m_subtitleItems; }

    // Forgets what was seen and drops the checks under way; listed results stay.
    void clearProcessingQueue();
    void removeFileItems(const QList<std::shared_ptr<DownloaderItem>>& items);
    // Reports the images that were listed as removed.
    void removeImageItems(const QList<std::shared_ptr<ImageItem>>& items);
    // The shown page changed from `previous` to `next`: drops every image when `preference` asks for it.
    void clearImagesForNewPage(DIRUvuz::ImageResultClearingPreference preference, const std::optional<QUrl>& previous,
        const std::optional<QUrl>& next);
    void clearSubtitles();
    void removeSubtitleItem(const std::shared_ptr<SubtitleItem>& item);

    // Server checks: so many at once, so many per page; the rest wait or are left out.
    static constexpr int maximumConcurrentChecks = 4;
    static constexpr int maximumChecksPerPage = 200;
    static constexpr qint64 maximumPlaylistBytes = 2 * 1024 * 1024;

Q_SIGNALS:
    void didAddItem(const std::shared_ptr<UGEExtractedItem>& item);
    // Folded into another result (an HLS variant into its master): no longer listed.
    void didCollapseItem(const std::shared_ptr<UGEDownloaderItem>& item);
    void didRemoveItems(const QList<std::shared_ptr<UGEExtractedItem>>& items);
    // A checked load with what the server said about it; engine extensions look at these.
    void willBeProcessing(const UGERequest& request, const ZRHTTPProbeResult& response);

private:
    using Kind = ZRWebResource::Kind;
    void enqueueCheck(const UGERequest& request, Kind kindByName);
    void startChecks();
    void checkFinished();
    void accept(const UGERequest& request, Kind kind, const ZRHTTPProbeResult& response);
    void acceptPlaylist(const UGERequest& request, const QByteArray& body);
    void addDownloader(const std::shared_ptr<DownloaderItem>& item);
    void addImage(const QUrl& url, int width, int height);
    void addSubtitle(const QUrl& url, const QString& label, const QString& language);
    bool isCollapsedVariant(const QUrl& url) const;
    bool markSeen(const QUrl& url);
    QByteArray referer() const;

    struct Check {
        UGERequest request;
        Kind kindByName;
    };
    BrowserContext m_context;
    bool m_collapsesHLSItems = false;
    QSet<QString> m_seen;
    QSet<QString> m_variants;          // media playlists named by a master
    QSet<QString> m_playing;           // sources of the page's media elements
    std::deque<Check> m_pending;
    int m_runningChecks = 0;
    int m_checksThisPage = 0;
    QObject* m_checkContext = nullptr; // replaced on clearing, which drops late answers
    UGEReportGate m_reportGate;
    QList<std::shared_ptr<DownloaderItem>> m_downloaderItems;
    QList<std::shared_ptr<ImageItem>> m_imageItems;
    QList<std::shared_ptr<SubtitleItem>> m_subtitleItems;
};
