#include "ZRDownloadRowServices.h"
#include "ZRPreviewImageCache.h"

#include "../ZRProgressManager.h"
#include "Platform/Workspace.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/ZRDownloadsController.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"

namespace {
std::unique_ptr<ZRDownloadRowServices>& sharedServices()
{
    static std::unique_ptr<ZRDownloadRowServices> services = std::make_unique<ZRDownloadRowServices>();
    return services;
}

ZRDownloadRowServices::DownloaderHandler& failureReporter()
{
    static ZRDownloadRowServices::DownloaderHandler handler;
    return handler;
}

ZRDownloadRowServices::URLHandler& userGuidedExtractionOpener()
{
    static ZRDownloadRowServices::URLHandler handler;
    return handler;
}
} // namespace

ZRDownloadRowServices& ZRDownloadRowServices::shared() { return *sharedServices(); }

void ZRDownloadRowServices::setShared(std::unique_ptr<ZRDownloadRowServices> services)
{
    sharedServices() = services ? std::move(services) : std::make_unique<ZRDownloadRowServices>();
}

void ZRDownloadRowServices::setFailureReporter(DownloaderHandler handler) { failureReporter() = std::move(handler); }

void ZRDownloadRowServices::setUserGuidedExtractionOpener(URLHandler handler)
{
    userGuidedExtractionOpener() = std::move(handler);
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
    if (userGuidedExtractionOpener())
        userGuidedExtractionOpener()(url);
    else
        ZRLog(QStringLiteral("User-guided extraction is not available for ") + url.toDisplayString());
}

void ZRDownloadRowServices::reportDownloaderFailure(ZRDownloader* downloader)
{
    if (failureReporter())
        failureReporter()(downloader);
    else
        ZRLog(QStringLiteral("No failure explanation is available yet."));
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
