/*
 * Replaces the shared scripting engine with one that keeps lists of what it is handed, and adds a
 * downloader class whose transfers do nothing. Tests call install(), run a command or intent, then
 * read processCalls and addedBatches through the returned reference. Downloads that are added
 * become the property of the recording engine and are deleted with it.
 */
#pragma once

#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/downloader/ZRDownloaderClass.h"
#include "utils/scripting/ZRScriptingEngine.h"

#include <QList>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

// Stands in for the queue: records what the intents and commands hand over and owns the
// downloads. The duplicate check stays the real one, over the history and the setting.
class ScriptingRecordingEngine : public ZRScriptingEngine {
public:
    struct ProcessCall {
        QList<QUrl> links;
        std::optional<QUrl> destination;
        ZRDownloader::PostProcessingOption postprocessing;
    };

    // The reference is taken before the move. Moving the pointer leaves the object where it is, so
    // the reference holds for as long as the shared engine is this one.
    static ScriptingRecordingEngine& install()
    {
        auto engine = std::make_unique<ScriptingRecordingEngine>();
        ScriptingRecordingEngine& reference = *engine;
        ZRScriptingEngine::setShared(std::move(engine));
        return reference;
    }

    void processLinks(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
        ZRDownloader::PostProcessingOption customPostprocessing) override
    {
        processCalls.append({ links, customDestination, customPostprocessing });
    }

    // Ownership goes into owned while the batch keeps plain pointers to the same objects, so a
    // downloader must not be added twice or deleted elsewhere. An empty list is still recorded as
    // a batch.
    void addDownloaders(const QList<ZRDownloader*>& downloaders) override
    {
        for (ZRDownloader* downloader : downloaders)
            owned.emplace_back(downloader);
        addedBatches.append(downloaders);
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
        // The match looks at the path alone and minds the case: /a.clip?x=1 is accepted, /a.CLIP
        // is not.
        ZRDownloaderRegistry::registerDownloaderClass({ QStringLiteral("ClipDownloader"),
            [](const QUrl& url) { return url.path().endsWith(QLatin1String(".clip")); }, {},
            [](const QUrl& url, const ZRDownloadQualities& qualities, const ZRServerHints&, QObject* parent) -> ZRDownloader* {
                return new ClipDownloader(url, qualities, parent);
            } });
    }

protected:
    // Empty on purpose, so that starting or suspending such a download transfers nothing.
    void beginTransfer() override {}
    void suspendTransfer() override {}
};
