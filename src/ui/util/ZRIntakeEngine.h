#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QList>
#include <QUrl>
#include <memory>
#include <optional>

// The application's one door into the download queue: link intake, the intents and the script
// commands hand their links and downloads here. The shared queue and history answer unless a
// test installs a recorder.
class ZRIntakeEngine {
public:
    virtual ~ZRIntakeEngine() = default;

    // Has the engine recognise and queue the links; without a destination or postprocessing of
    // their own they follow the settings.
    virtual void processLinks(const QList<QUrl>& links, const std::optional<QUrl>& customDestination = std::nullopt,
        ZRDownloader::PostProcessingOption customPostprocessing = ZRDownloader::PostProcessingOption::AsSetInSettings);
    // Queues ready downloads in order; the queue takes ownership.
    virtual void addDownloaders(const QList<ZRDownloader*>& downloaders);
    // True when duplicates are to be skipped and the link is in the history.
    virtual bool shouldSkipDownload(const QUrl& url) const;

    static ZRIntakeEngine& shared();
    // Null puts the default back.
    static void setShared(std::unique_ptr<ZRIntakeEngine> engine);
};
