#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QList>
#include <QUrl>
#include <memory>
#include <optional>

// What the intents and the script commands ask of the download queue: the shared queue and
// history by default, a recorder in tests.
class ZRScriptingEngine {
public:
    virtual ~ZRScriptingEngine() = default;

    virtual void processLinks(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
        ZRDownloader::PostProcessingOption customPostprocessing);
    // Queues ready downloads in order; the queue takes ownership.
    virtual void addDownloaders(const QList<ZRDownloader*>& downloaders);
    // True when duplicates are to be skipped and the link is in the history.
    virtual bool shouldSkipDownload(const QUrl& url) const;

    static ZRScriptingEngine& shared();
    static void setShared(std::unique_ptr<ZRScriptingEngine> engine);
};
