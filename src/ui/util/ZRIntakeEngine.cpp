/*
 * Passes links, ready downloads and the duplicate question from one replaceable instance on to the
 * shared queue, preferences and history.
 */
#include "ui/util/ZRIntakeEngine.h"

#include "Platform/SharedInstance.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

namespace {
using Slot = Platform::SharedInstance<ZRIntakeEngine, ZRIntakeEngine>;
} // namespace

void ZRIntakeEngine::processLinks(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
    ZRDownloader::PostProcessingOption customPostprocessing)
{
    ZRDownloadsController::shared().processLinks(links, customDestination, customPostprocessing);
}

void ZRIntakeEngine::addDownloaders(const QList<ZRDownloader*>& downloaders)
{
    ZRDownloadsController::shared().addDownloaders(downloaders);
}

bool ZRIntakeEngine::shouldSkipDownload(const QUrl& url) const
{
    // The preference is tested first, so with skipping turned off the history is not asked and
    // even a link downloaded before is let through.
    return ZREnginePreferences::skipDuplicateDownloads.get() && ZRCompletedDownloadsController::shared().wasDownloaded(url);
}

ZRIntakeEngine& ZRIntakeEngine::shared() { return Slot::get(); }

void ZRIntakeEngine::setShared(std::unique_ptr<ZRIntakeEngine> engine) { Slot::set(std::move(engine)); }
