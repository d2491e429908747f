#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/downloader/ZRDownloaderClass.h"
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "ui/util/ZRIntakeEngine.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Stands in for the queue: records what intake, the intents and the script commands hand over,
// in order, and owns the downloads. The duplicate check stays the real one, over the history
// and the setting.
class IntakeRecordingEngine : public ZRIntakeEngine {
public:
    struct ProcessCall {
        QList<QUrl> links;
        std::optional<QUrl> destination;
        ZRDownloader::PostProcessingOption postprocessing;
    };

    // Installs a fresh recorder as the shared engine; it stays owned there.
    static IntakeRecordingEngine& install()
    {
        auto engine = std::make_unique<IntakeRecordingEngine>();
        IntakeRecordingEngine& reference = *engine;
        ZRIntakeEngine::setShared(std::move(engine));
        return reference;
    }

    void processLinks(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
        ZRDownloader::PostProcessingOption customPostprocessing) override
    {
        processCalls.append({ links, customDestination, customPostprocessing });
        events.append(QStringLiteral("processLinks"));
        if (onProcessLinks)
            onProcessLinks();
    }

    void addDownloaders(const QList<ZRDownloader*>& downloaders) override
    {
        for (ZRDownloader* downloader : downloaders)
            owned.emplace_back(downloader);
        addedBatches.append(downloaders);
        events.append(QStringLiteral("addDownloaders"));
    }

    // The links of each processLinks call, in order.
    QList<QList<QUrl>> processedLinks() const
    {
        QList<QList<QUrl>> links;
        for (const ProcessCall& call : processCalls)
            links.append(call.links);
        return links;
    }

    QList<QUrl> addedURLs() const
    {
        QList<QUrl> urls;
        for (const QList<ZRDownloader*>& batch : addedBatches)
            for (const ZRDownloader* downloader : batch)
                urls.append(downloader->url());
        return urls;
    }

    QList<ProcessCall> processCalls;
    QList<QList<ZRDownloader*>> addedBatches;
    QStringList events;
    std::function<void()> onProcessLinks;

private:
    std::vector<std::unique_ptr<ZRDownloader>> owned;
};

// Links ending in ".clip" have a downloader of this kind; nothing else does.
class ClipDownloader : public ZRDownloader {
public:
    using ZRDownloader::ZRDownloader;
    QString downloaderClassName() const override { return QStringLiteral("ClipDownloader"); }

    static void registerClass()
    {
        ZRDownloaderRegistry::registerDownloaderClass({ QStringLiteral("ClipDownloader"),
            [](const QUrl& url) { return url.path().endsWith(QLatin1String(".clip")); }, {},
            [](const QUrl& url, const ZRDownloadQualities& qualities, const ZRServerHints&, QObject* parent) -> ZRDownloader* {
                return new ClipDownloader(url, qualities, parent);
            } });
    }

protected:
    void beginTransfer() override {}
    void suspendTransfer() override {}
};
