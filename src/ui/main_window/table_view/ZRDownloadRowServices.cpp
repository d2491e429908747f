/*
 * The default services behind a queue row: most calls are forwarded to a shared controller, window
 * or cache of the application. Callers go through shared(), whose methods are virtual, so an
 * instance given to setShared() takes over without the rows changing. Where opening or converting
 * fails, the failure is only logged and the caller learns nothing of it. The two file panels
 * instead block until the user answers and return an empty optional on cancel.
 */
#include "ZRDownloadRowServices.h"
#include "ZRPreviewImageCache.h"

#include "../ZRProgressManager.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "Platform/DesktopEntry.h"
#include "Platform/SharedInstance.h"
#include "Platform/Workspace.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ui/quicklook/ZRQuickLookWindowController.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ZRCoreUI/ZRSystemNotification.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"

#include <QFileDialog>
#include <QUuid>

#include <typeinfo>

namespace {
using Slot = Platform::SharedInstance<ZRDownloadRowServices, ZRDownloadRowServices>;
} // namespace

ZRDownloadRowServices& ZRDownloadRowServices::shared() { return Slot::get(); }

void ZRDownloadRowServices::setShared(std::unique_ptr<ZRDownloadRowServices> services) { Slot::set(std::move(services)); }

// The object is polymorphic, so typeid looks at its runtime type. Only a subclass counts as
// installed; a plain ZRDownloadRowServices handed to setShared() still reads as the default.
bool ZRDownloadRowServices::isInstalled() { return typeid(Slot::get()) != typeid(ZRDownloadRowServices); }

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
    // The settings window is held by pointer and may be null; the request is then logged and
    // dropped, not kept for later.
    if (!settings) {
        ZRLog(QStringLiteral("The settings window is not available yet."));
        return;
    }
    // The pane is selected first, so the window comes up on the one asked for.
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

void ZRDownloadRowServices::reportDownloaderFailure(ZRDownloader*)
{
    // The default has no explanation to give, so it ignores the downloader; a subclass overrides
    // this to show one.
    ZRLog(QStringLiteral("No application delegate to explain a failed download."));
}

void ZRDownloadRowServices::openURL(const QUrl& url)
{
    if (!Platform::Workspace::shared().open(url))
        ZRLog(QStringLiteral("Nothing could open %1.").arg(url.toDisplayString()));
}

void ZRDownloadRowServices::openWithApplication(const QString& desktopEntryPath, const QUrl& fileURL)
{
    const std::optional<Platform::DesktopEntry> application = Platform::DesktopEntry::read(desktopEntryPath);
    // The empty check must come first, as it keeps open() from being called on an absent entry. An
    // unreadable entry and a failed launch end in the same log line.
    if (!application || !application->open(fileURL.toLocalFile()))
        ZRLog(QStringLiteral("%1 could not open %2.").arg(desktopEntryPath, fileURL.toLocalFile()));
}

void ZRDownloadRowServices::convertInVantile(const QUrl& fileURL, const QString& presetPath)
{
    if (!ZRVantileIntegration::shared().convertFile(fileURL.toLocalFile(), presetPath))
        ZRLog(QStringLiteral("The conversion program could not take %1.").arg(fileURL.toLocalFile()));
}

void ZRDownloadRowServices::showQuickLook(ZRDownloader* downloader)
{
    ZRQuickLookWindowController& player = ZRQuickLookWindowController::shared();
    // The player is shared, so a second row's download replaces the first. It must be set before
    // the reload, which is given no argument to find it by.
    player.downloader = downloader;
    player._reloadMedia();
    player.showWindow();
}

std::optional<QString> ZRDownloadRowServices::chooseSaveFile(const QString& suggestedPath, const QString& nameFilter)
{
    QFileDialog panel(ZRAlertPresenter::mainWindow());
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilter(nameFilter);
    panel.selectFile(suggestedPath);
    // An accepted panel without a file counts as cancelled, which keeps constFirst() off an empty
    // list.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

std::optional<QString> ZRDownloadRowServices::chooseFolder()
{
    QFileDialog panel(ZRAlertPresenter::mainWindow());
    panel.setFileMode(QFileDialog::Directory);
    // ShowDirsOnly takes effect only in Directory mode, so the two settings belong together.
    panel.setOption(QFileDialog::ShowDirsOnly);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

void ZRDownloadRowServices::showConfirmation(const QString& message)
{
    // A new identifier per call keeps two confirmations with the same text distinct.
    ZRSystemNotificationCenter::shared().show(ZRSystemNotification::confirmationMessage(
        message, std::nullopt, QUuid::createUuid().toString(QUuid::WithoutBraces)));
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
