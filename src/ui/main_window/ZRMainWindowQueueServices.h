#pragma once

#include "PlomtideUI/PTMediaAppsAppleScriptSupport.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QObject;
class ZRDownloader;
class ZRTouchBar;
struct ZRSystemNotification;

// What the main window and its queue controller ask of the rest of the application and of the
// desktop. The default reaches the real thing; what only the application delegate can do is left
// to the subclass the delegate installs at launch, and tests install a recording one.
class ZRMainWindowQueueServices {
public:
    virtual ~ZRMainWindowQueueServices() = default;

    // Runs `work` on the GUI thread `seconds` from now; a destroyed context cancels it.
    virtual void after(double seconds, const QObject* context, std::function<void()> work);

    virtual void setDockProgress(double value);
    // None hides the badge.
    virtual void setDockBadge(std::optional<qint64> count);

    // The end of one download. Without the delegate no notification is posted and no rating asked for.
    virtual void scheduleNotification(ZRDownloader* downloader);
    virtual void askForRatings();
    virtual void addCompletedDownload(const ZRCompletedDownloadRecord& record);
    virtual void addFileToMediaApplication(const QString& filePath, PTMediaAppsAppleScriptSupport::VideoKind kind,
        const QString& name, const QString& genre, const QString& showName);

    // The done actions. Sleep answers false when the system refused or is unreachable.
    virtual bool putComputerToSleep();
    // Without the delegate, leaves the event loop without asking.
    virtual void quit();

    // The drop zone's "Clear Finished Downloads"; nothing without the delegate.
    virtual void clearFinishedDownloads();
    // The main window's Support button.
    virtual void showSupport();

    // Links the engine did not recognise.
    virtual void showFloatingNotification(const ZRSystemNotification& notification);
    // An entry of the log of actions that automated mode suppressed.
    virtual void logSuppressedAction(int actionType, const QUrl& url);
    // The community integration that handles `url`, by name; an entry whose test fails counts as no match.
    virtual std::optional<QString> communityIntegrationHandling(const QUrl& url);
    virtual void installCommunityIntegration(const QString& entry);
    virtual void openInUserGuidedExtraction(const QUrl& url);
    virtual void showSupportDialog(const QUrl& reportingURL, const QString& defaultMessage);
    virtual void openHelpPage(const QString& name, const QString& pathExtension);

    // The buttons beside the statistics line. Link intake takes the clipboard's content and
    // answers false when it took nothing; the Open-URLs sheet is the delegate's.
    virtual bool handlePasteboardContent(const QMimeData* content);
    virtual void openURLsSheet();
    virtual void openHistory();
    virtual void openUserGuidedExtraction();

    // The touch bar whose controls follow the queue; none while the platform has none.
    virtual ZRTouchBar* touchBar();

    static ZRMainWindowQueueServices& shared();
    // Null puts the default back.
    static void setShared(std::unique_ptr<ZRMainWindowQueueServices> services);
    // False while the default is in place.
    static bool isInstalled();

    // The history record of a download that ended without error.
    static ZRCompletedDownloadRecord completedDownloadRecord(const ZRDownloader& downloader);
};
