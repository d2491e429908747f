/*
 * Connects the delegate to the main window, the download rows and the tray item. Small service
 * classes forward requests to the delegate, and installServices puts them in the shared slots only
 * where nothing is installed yet. The raw pointers kept at that point let uninstallServices clear
 * only what this delegate put there. The tray item gets a set of callbacks instead. Each route
 * holds the delegate through a QPointer, so a request that comes after its destruction finds null
 * rather than a dangling pointer.
 */
#include "ZRAppDelegate.h"

#include "ZRMainMenu.h"
#include "ZRMenuBarItemControl.h"
#include "ui/main_window/ZRMainWindowQueueServices.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/main_window/table_view/ZRDownloadRowServices.h"
#include "ui/status_bar_item/ZRStatusBarItem.h"
#include "ui/util/ZROpenURLsController.h"


namespace {
// What the main window asks that only the delegate answers; the rest stays the default's.
class DelegateQueueServices : public ZRMainWindowQueueServices {
public:
    // The QPointer member empties itself when the delegate is destroyed, so the service may
    // outlive it.
    explicit DelegateQueueServices(ZRAppDelegate* delegate)
        : m_delegate(delegate)
    {
    }

    void scheduleNotification(ZRDownloader* downloader) override
    {
        if (m_delegate)
            m_delegate->scheduleNotification(downloader);
    }

    void askForRatings() override
    {
        if (m_delegate)
            m_delegate->askForRatings();
    }

    void quit() override
    {
        // Goes through terminate and so through its quit guards; without a delegate the default
        // quit is used, so the request is not lost.
        if (m_delegate)
            m_delegate->terminate();
        else
            ZRMainWindowQueueServices::quit();
    }

    void clearFinishedDownloads() override
    {
        if (m_delegate)
            m_delegate->clearFinishedDownloads();
    }

    void openURLsSheet() override
    {
        // The sheet can be null for two reasons: the delegate is gone, or the menu has no
        // controller to give. Both end without opening a panel.
        if (ZROpenURLsController* sheet = m_delegate ? ZRMainMenu::of(*m_delegate).openURLsController() : nullptr)
            sheet->runOpenPanel();
    }

private:
    QPointer<ZRAppDelegate> m_delegate;
};

class DelegateRowServices : public ZRDownloadRowServices {
public:
    explicit DelegateRowServices(ZRAppDelegate* delegate)
        : m_delegate(delegate)
    {
    }

    void reportDownloaderFailure(ZRDownloader* downloader) override
    {
        // Unlike most of the queue services, a failure report falls back to the default when the
        // delegate is gone.
        if (m_delegate)
            m_delegate->reportDownloaderFailure(downloader);
        else
            ZRDownloadRowServices::reportDownloaderFailure(downloader);
    }

private:
    QPointer<ZRAppDelegate> m_delegate;
};
} // namespace

void ZRAppDelegate::installServices()
{
    // Doubles a test installed stay in place.
    if (!ZRMainWindowQueueServices::isInstalled()) {
        auto services = std::make_unique<DelegateQueueServices>(this);
        // The address is taken before the move below empties the unique_ptr. It does not own the
        // service and serves later to recognise it.
        m_installedQueueServices = services.get();
        ZRMainWindowQueueServices::setShared(std::move(services));
    }
    if (!ZRDownloadRowServices::isInstalled()) {
        auto services = std::make_unique<DelegateRowServices>(this);
        m_installedRowServices = services.get();
        ZRDownloadRowServices::setShared(std::move(services));
    }
    // The hook captures a QPointer rather than this, so it answers false once the delegate is
    // destroyed.
    ZRProgressManager::shared().hooks().applicationDelegateExists = [self = QPointer<ZRAppDelegate>(this)] { return !self.isNull(); };
}

void ZRAppDelegate::uninstallServices()
{
    // Comparing addresses leaves a service alone that someone else has put in the slot since. The
    // null test comes first, so a delegate that installed nothing does not touch the slot.
    if (m_installedQueueServices && &ZRMainWindowQueueServices::shared() == m_installedQueueServices)
        ZRMainWindowQueueServices::setShared(nullptr);
    if (m_installedRowServices && &ZRDownloadRowServices::shared() == m_installedRowServices)
        ZRDownloadRowServices::setShared(nullptr);
}

void ZRAppDelegate::installTrayItem()
{
    const QPointer<ZRAppDelegate> self(this);
    // Each action reaches the delegate only while it exists.
    const auto call = [self](void (ZRAppDelegate::*action)()) {
        // The inner lambda copies both the guard and the member pointer, so it stays valid after
        // call has returned.
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    ZRStatusBarItemPopoverContentViewController::Actions actions;
    actions.addFromPasteboard = call(&ZRAppDelegate::addFromPasteboard);
    actions.start = call(&ZRAppDelegate::start);
    actions.pauseAllDownloaders = call(&ZRAppDelegate::pauseAllDownloaders);
    actions.clearFinishedDownloads = call(&ZRAppDelegate::clearFinishedDownloads);
    actions.clearInactiveDownloads = call(&ZRAppDelegate::clearInactiveDownloads);
    actions.delayedStart = call(&ZRAppDelegate::delayedStart);
    actions.importFromFile = call(&ZRAppDelegate::importFromFile);
    actions.showUserGuidedExtraction = call(&ZRAppDelegate::startUserGuidedExtraction);
    actions.showHistory = call(&ZRAppDelegate::showHistory);
    actions.showLoginBrowser = call(&ZRAppDelegate::showLoginDialogForURL);
    actions.showMainWindow = call(&ZRAppDelegate::showMainWindow);
    actions.preferences = call(&ZRAppDelegate::showPreferences);
    // Written out by hand because checkForUpdates is given an argument, while call accepts only
    // methods without parameters.
    actions.checkForUpdates = [self] {
        if (self)
            self->checkForUpdates(true);
    };
    actions.showReleaseNotes = call(&ZRAppDelegate::showReleaseNotes);
    actions.showSupport = call(&ZRAppDelegate::showSupport);
    actions.aboutTrovik = call(&ZRAppDelegate::showAboutWindow);
    actions.quit = call(&ZRAppDelegate::terminate);
    ZRStatusBarItem::shared().setActions(std::move(actions));
}
