#include "ZRDownloadRowServices.h"
#include "ZRPreviewImageCache.h"

#include "../ZRProgressManager.h"
#include "ZRAppDelegate.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "Platform/Workspace.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"

namespace {
std::unique_ptr<ZRDownloadRowServices>& sharedServices()
{
    static std::unique_ptr<ZRDownloadRowServices> services = std::make_unique<ZRDownloadRowServices>();
    return services;
}
} // namespace

ZRDownloadRowServices& ZRDownloadRowServices::shared() { return *sharedServices(); }

void ZRDownloadRowServices::setShared(std::unique_ptr<ZRDownloadRowServices> services)
{
    sharedServices() = services ? std::move(services) : std::make_unique<ZRDownloadRowServices>();
}

ZRProgressManager& ZRDownloadRowServices::progressManager() { return ZRProgressManager::shared(); }

void ZRDownloadRowServices::cancelProcessing(ZRDownloader* downloader)
{
    ZRDownloadsController::shared().cancelProcessing(downloader);
}

void ZRDownloadRowServices::removeDownloaders(const QList<ZRDownloader*>& downloaders)
{
    ZRDownloadsController::shared().removeDownloaders(downloaders);
}

void ZRDownloadRowServices::revealFile(const QUrl& fileURL)
{
    Platform::Workspace::shared().reveal(fileURL.toLocalFile());
}

void ZRDownloadRowServices::showSettingsPane(const QString& identifier)
{
    ZRPreferencePanesWindowController* settings = ZRPreferencePanesWindowController::shared();
    if (!settings) {
        ZRLog(QStringLiteral("The settings window is not available yet."));
        return;
    }
    settings->selectPane(identifier);
    settings->showWindow();
}

void ZRDownloadRowServices::showSupportDialog()
{
    PTSupportDialogWindowController::shared().showWindow(nullptr, QString(), true);
}

void ZRDownloadRowServices::openURLInUserGuidedExtraction(const QUrl& url)
{
    ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(url);
}

void ZRDownloadRowServices::reportDownloaderFailure(ZRDownloader* downloader)
{
    if (ZRAppDelegate* delegate = ZRAppDelegate::sharedDelegate())
        delegate->reportDownloaderFailure(downloader);
    else
        ZRLog(QStringLiteral("No application delegate to explain a failed download."));
}

QImage ZRDownloadRowServices::previewImage(const ZRDownloaderMetadata& metadata)
{
    return ZRPreviewImageCache::shared().image(metadata);
}

void ZRDownloadRowServices::loadPreviewImage(const ZRDownloaderMetadata& metadata, QObject* context,
    std::function<void(const QImage&)> completion)
{
    ZRPreviewImageCache::shared().load(metadata, context, std::move(completion));
}
