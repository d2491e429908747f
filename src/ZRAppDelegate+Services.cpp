#include "ZRAppDelegate.h"

#include "ZRMainMenu.h"
#include "ZRMenuBarItemControl.h"
#include "ui/main_window/ZRMainWindowQueueServices.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/main_window/table_view/ZRDownloadRowServices.h"
#include "ui/status_bar_item/ZRTrayItem.h"
#include "ui/util/ZROpenURLsController.h"

#include <QMenu>

namespace {
// What the main window asks that only the delegate answers; the rest stays the default's.
class DelegateQueueServices : public ZRMainWindowQueueServices {
public:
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
        m_installedQueueServices = services.get();
        ZRMainWindowQueueServices::setShared(std::move(services));
    }
    if (!ZRDownloadRowServices::isInstalled()) {
        auto services = std::make_unique<DelegateRowServices>(this);
        m_installedRowServices = services.get();
        ZRDownloadRowServices::setShared(std::move(services));
    }
    ZRProgressManager::shared().hooks().applicationDelegateExists = [self = QPointer<ZRAppDelegate>(this)] { return !self.isNull(); };
}

void ZRAppDelegate::uninstallServices()
{
    if (m_installedQueueServices && &ZRMainWindowQueueServices::shared() == m_installedQueueServices)
        ZRMainWindowQueueServices::setShared(nullptr);
    if (m_installedRowServices && &ZRDownloadRowServices::shared() == m_installedRowServices)
        ZRDownloadRowServices::setShared(nullptr);
}

void ZRAppDelegate::installTrayItem()
{
    const QPointer<ZRAppDelegate> self(this);
    ZRTrayItem::Actions actions;
    actions.dockMenu = [self]() -> QMenu* { return self ? self->applicationDockMenu(nullptr) : nullptr; };
    actions.showMainWindow = [self] {
        if (self)
            self->showMainWindow();
    };
    actions.quit = [self] {
        if (self)
            self->terminate();
    };
    ZRMenuBarItemControl::setShared(std::make_unique<ZRTrayItem>(std::move(actions)));
}
