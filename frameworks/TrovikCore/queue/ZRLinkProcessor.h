#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/downloader/ZRProcessedURL.h"
#include "TrovikCore/transfer/ZRHTTPProbe.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// Turns links into downloaders: by the link itself where a downloader kind recognises it, else
// by what the server says it serves. Links given while a run is under way join that run.
class ZRLinkProcessor : public QObject {
    Q_OBJECT
public:
    // True when the link was already downloaded and is to be passed over.
    using SkipTest = std::function<bool(const QUrl&)>;

    ZRLinkProcessor(QNetworkAccessManager* network, SkipTest skip, QObject* parent = nullptr);
    ~ZRLinkProcessor() override;

    bool isProcessing() const { return !m_entries.isEmpty(); }
    void process(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
        ZRDownloader::PostProcessingOption customPostprocessing);
    // Drops the run under way; no further signal for it.
    void cancel();

Q_SIGNALS:
    void started();
    // Ownerless new downloaders, in link order.
    void downloadersReady(const QList<ZRDownloader*>& downloaders);
    void finished(const QList<ZRProcessedURL>& failedLinks);

private:
    struct Entry {
        QUrl url;
        std::optional<QUrl> customDestination;
        ZRDownloader::PostProcessingOption postprocessing = ZRDownloader::PostProcessingOption::AsSetInSettings;
        bool resolved = false;
        bool probing = false;
        ZRDownloader* downloader = nullptr;
        std::optional<ZRError> failure;
    };

    void resolveWithoutNetwork(Entry& entry);
    void probeNext();
    void probed(const QUrl& url, const ZRHTTPProbeResult& result);
    ZRDownloader* make(const ZRDownloaderClass& kind, const Entry& entry, const ZRServerHints& hints = {});
    void deliver();

    QNetworkAccessManager* m_network;
    SkipTest m_skip;
    QList<Entry> m_entries;
    QList<ZRProcessedURL> m_failed;
    QPointer<QObject> m_run;   // probes of the current run; deleting it cancels them
    int m_probesInFlight = 0;
};
