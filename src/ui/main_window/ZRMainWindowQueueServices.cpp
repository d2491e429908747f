/*
 * Gives the default answers to what the main window and its queue manager ask of the desktop and
 * the rest of the application. Requests are mainly handed on to the shared object that does the
 * work, while a few do nothing or only write to the log until a subclass takes them over. The
 * class keeps no state of its own. Callers fetch the current object through shared(), and
 * setShared swaps it.
 */
#include "ZRMainWindowQueueServices.h"

#include "ZRTrovikDockProgress.h"
#include "ZRTouchBarController.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/history/ZRHistoryWindowController.h"
#include "ui/preferences/custom_integrations/CustomIntegrationOnlineRegistryBrowserViewController.h"
#include "ui/support/PTSupportDialogWindowController+Trovik.h"
#include "ui/util/ZRDragOperationProcessor.h"

#include "Platform/PowerManagement.h"
#include "Platform/SharedInstance.h"
#include "PlomtideCore/PTAnalytics.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "TrovikCore/integration/CustomIntegrationsOnlineRegistry.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRDispatch.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRDockIconProgress.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <typeinfo>

namespace {
using Slot = Platform::SharedInstance<ZRMainWindowQueueServices, ZRMainWindowQueueServices>;
} // namespace

ZRMainWindowQueueServices& ZRMainWindowQueueServices::shared() { return Slot::get(); }

// Callers that fetch shared() at each use, as ZRMainWindowQueueManager::services() does, reach the
// new object from their next call on.
void ZRMainWindowQueueServices::setShared(std::unique_ptr<ZRMainWindowQueueServices> services) { Slot::set(std::move(services)); }

// typeid of a polymorphic reference gives the dynamic type, so a subclass answers true. A plain
// ZRMainWindowQueueServices passed to setShared still answers false.
bool ZRMainWindowQueueServices::isInstalled() { return typeid(Slot::get()) != typeid(ZRMainWindowQueueServices); }

void ZRMainWindowQueueServices::after(double seconds, const QObject* context, std::function<void()> work)
{
    ZRDispatch::onMain(seconds, context, std::move(work));
}

// Writes to the same object as the default setDockProgress hook of ZRProgressManager, so the later
// of the two writes stands.
void ZRMainWindowQueueServices::setDockProgress(double value)
{
    ZRTrovikDockProgress::trovikDockIconProgress().setProgressValue(value);
}

void ZRMainWindowQueueServices::setDockBadge(std::optional<qint64> count) { ZRDockIconProgress::setBadgeCount(count); }

void ZRMainWindowQueueServices::scheduleNotification(ZRDownloader*) {}

void ZRMainWindowQueueServices::askForRatings() {}

void ZRMainWindowQueueServices::addCompletedDownload(const ZRCompletedDownloadRecord& record)
{
    // A record that could not be added is only logged; the caller is not told and carries on.
    if (!ZRCompletedDownloadsController::shared().addRecord(record))
        ZRLog(QStringLiteral("Could not add %1 to the history").arg(record.url.toString()));
}

void ZRMainWindowQueueServices::addFileToMediaApplication(const QString& filePath, PTMediaAppsAppleScriptSupport::VideoKind kind,
    const QString& name, const QString& genre, const QString& showName)
{
    PTMediaAppsAppleScriptSupport::addFile(filePath, kind, QStringLiteral("Library"), name, genre, showName);
}

// The refusal is logged here and also passed back, so the caller can decide what to do while the
// computer stays awake.
bool ZRMainWindowQueueServices::putComputerToSleep()
{
    const bool accepted = Platform::PowerManagement::shared().suspend();
    if (!accepted)
        ZRLog(QStringLiteral("The computer could not be put to sleep: the system refused or is unreachable"));
    return accepted;
}

// Control returns to the caller first. When the event loop ends, aboutToQuit makes
// ZRMainWindowQueueManager release its power assertions.
void ZRMainWindowQueueServices::quit() { QCoreApplication::quit(); }

void ZRMainWindowQueueServices::clearFinishedDownloads() {}

void ZRMainWindowQueueServices::showSupport() { PTSupportDialogWindowController::shared().showWindow(nullptr, QString(), true); }

void ZRMainWindowQueueServices::showFloatingNotification(const ZRSystemNotification& notification)
{
    ZRSystemNotificationCenter::shared().show(notification);
}

// The plain int keeps SuppressedAction out of the header. The cast checks nothing, so pass only
// values of ActionType.
void ZRMainWindowQueueServices::logSuppressedAction(int actionType, const QUrl& url)
{
    SuppressedActionsLog(SuppressedAction::ActionType(actionType), url);
}

// Only the UUID leaves this method; installCommunityIntegration finds the entry again by comparing
// it.
std::optional<QString> ZRMainWindowQueueServices::communityIntegrationHandling(const QUrl& url)
{
    const std::optional<CustomIntegrationsOnlineRegistry::Entry> entry = CustomIntegrationsOnlineRegistry::shared().entryHandling(url);
    return entry ? std::optional<QString>(entry->integrationUUID) : std::nullopt;
}

// Leads the user to the entry: brings up the settings window on the integrations pane, then opens
// the registry browser above it with the matching entry marked for selection.
void ZRMainWindowQueueServices::installCommunityIntegration(const QString& entry)
{
    ZRPreferencePanesWindowController* settings = ZRPreferencePanesWindowController::shared();
    // The code below uses `settings` and the pane without further tests, so it relies on
    // ZRFatalError not returning.
    if (!settings)
        ZRFatalError(QStringLiteral("The settings window is not set up"));
    const QString pane = QStringLiteral("com.maroveld.preferences.custom.integration");
    if (!settings->pane(pane))
        ZRFatalError(QStringLiteral("The custom integrations pane is missing"));
    // Selected before the window is shown, so that it comes up on the right pane.
    settings->selectPane(pane);
    settings->showWindow();
    ZRLog(QStringLiteral("Offering the community integration ") + entry);
    PTAnalytics::shared().reportEvent(QStringLiteral("trovik.custom.integration.import"));
    auto* browser = new CustomIntegrationOnlineRegistryBrowserViewController(settings->pane(pane));
    // The pane is the browser's parent, so without this each offer would leave one more browser
    // alive until the pane itself goes.
    browser->setAttribute(Qt::WA_DeleteOnClose);
    // Has to happen before open(), as the choice is applied after a refresh. If the registry no
    // longer holds the UUID, the browser opens with no entry marked.
    for (const CustomIntegrationsOnlineRegistry::Entry& row : CustomIntegrationsOnlineRegistry::shared().entries())
        if (row.integrationUUID == entry)
            browser->setSelectEntryAfterRefresh(row);
    browser->open();
}

void ZRMainWindowQueueServices::openInUserGuidedExtraction(const QUrl& url)
{
    ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(url);
}

void ZRMainWindowQueueServices::showSupportDialog(const QUrl& reportingURL, const QString& defaultMessage)
{
    showDialog(PTSupportDialogWindowController::shared(), reportingURL, defaultMessage);
}

void ZRMainWindowQueueServices::openHelpPage(const QString& name, const QString& pathExtension)
{
    HelpBookManager::shared().openPage(name, pathExtension);
}

bool ZRMainWindowQueueServices::handlePasteboardContent(const QMimeData* content)
{
    // Each call gets a processor of its own, so the object carries nothing over from one paste to
    // the next.
    return ZRDragOperationProcessor().handlePasteboardContent(content);
}

// A press on the button ends here when neither a hook nor a subclass handles it; the log line is
// the only trace.
void ZRMainWindowQueueServices::openURLsSheet() { ZRLog(QStringLiteral("The Open-URLs sheet needs the application delegate.")); }

void ZRMainWindowQueueServices::openHistory() { ZRHistoryWindowController::shared().showWindow(); }

void ZRMainWindowQueueServices::openUserGuidedExtraction() { ZRGuidedExtractionWindowController::show(); }

ZRTouchBar* ZRMainWindowQueueServices::touchBar() { return ZRTouchBarController::shared().touchBar(); }

ZRCompletedDownloadRecord ZRMainWindowQueueServices::completedDownloadRecord(const ZRDownloader& downloader)
{
    ZRCompletedDownloadRecord record;
    // Taken once, so title, duration and thumbnail come from the same state of the download.
    const ZRDownloader::Metadata metadata = downloader.metadata();
    record.url = downloader.url();
    record.title = metadata.title.value_or(QString());
    record.filePath = downloader.fileURL().toLocalFile();
    const QFileInfo file(record.filePath);
    // -1 marks a missing file, which keeps it apart from an empty one with size 0. A URL that is
    // not a local file gives an empty path and so also ends up at -1.
    record.fileSize = file.exists() ? file.size() : -1;
    // An unknown duration is stored as 0 and cannot be told from a real 0 afterwards.
    record.duration = metadata.duration.value_or(0);
    // The format is the extension in capitals: `mp4` becomes `MP4`.
    record.format = downloader.fileNamePathExtension().toUpper();
    record.thumbnailURL = metadata.previewImageURL.value_or(QUrl());
    record.refererURL = downloader.refererURL().value_or(QUrl());
    // Without a selected quality, width and height keep the record's own defaults.
    if (const std::optional<ZRVideoQuality> quality = downloader.selectedQuality()) {
        record.width = quality->width;
        record.height = quality->height;
    }
    return record;
}
