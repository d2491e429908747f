/*
 * Passes what scripting asks for on to the shared downloads controller and the download history,
 * through virtual methods that another engine can override. The engine in use sits in one static
 * pointer, filled on first use or replaced by setShared().
 */
#include "utils/scripting/ZRScriptingEngine.h"

#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

namespace {
std::unique_ptr<ZRScriptingEngine>& instance()
{
    static std::unique_ptr<ZRScriptingEngine> engine;
    return engine;
}
} // namespace

void ZRScriptingEngine::processLinks(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
    ZRDownloader::PostProcessingOption customPostprocessing)
{
    ZRDownloadsController::shared().processLinks(links, customDestination, customPostprocessing);
}

void ZRScriptingEngine::addDownloaders(const QList<ZRDownloader*>& downloaders)
{
    ZRDownloadsController::shared().addDownloaders(downloaders);
}

bool ZRScriptingEngine::shouldSkipDownload(const QUrl& url) const
{
    // With the preference off the history is not asked at all.
    return ZREnginePreferences::skipDuplicateDownloads.get() && ZRCompletedDownloadsController::shared().wasDownloaded(url);
}

ZRScriptingEngine& ZRScriptingEngine::shared()
{
    // Also the case after setShared(nullptr), so that call brings the default engine back.
    if (!instance())
        instance() = std::make_unique<ZRScriptingEngine>();
    return *instance();
}

// The previous engine is destroyed here, so a reference from shared() must not be kept across this
// call.
void ZRScriptingEngine::setShared(std::unique_ptr<ZRScriptingEngine> engine) { instance() = std::move(engine); }
