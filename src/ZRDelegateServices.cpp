/*
 * Supplies the delegate's launch and quit work from the shared engine controllers, behind an
 * interface that lets setShared() put another implementation in place. The implementation here
 * holds no state of its own and asks the controllers on each call.
 */
#include "ZRDelegateServices.h"

#include "Platform/SharedInstance.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "Updating/HVUpdateProvider.h"
#include "ui/main_window/ZRLaunchQueueResetter.h"
#include "ZRCore/ZRLog.h"

#include <algorithm>

namespace {
class EngineDelegateServices : public ZRDelegateServices {
public:
    void checkLaunchQueue(std::function<ZRMainWindow*()> mainWindow) override
    {
        // The window is passed as a function, so it is looked up only when the resetter calls it.
        ZRLaunchQueueResetter::checkForOptionKeyHeldDownOrPreviousCrash(std::move(mainWindow));
    }

    bool hasPausedOrRunningDownloads() const override
    {
        const QList<ZRDownloader*> downloaders = ZRDownloadsController::shared().downloaders();
        // False for an empty queue.
        return std::any_of(downloaders.cbegin(), downloaders.cend(), [](const ZRDownloader* d) { return d->isRunning(); });
    }

    bool isUpdateInProgress() const override { return HVUpdateProvider::shared().isCurrentlyDownloadingOrInstallingUpdate(); }

    void saveUnfinishedDownloads() override
    {
        // A failed save is logged and not reported to the caller.
        if (!ZRDownloadsController::shared().saveUnfinishedDownloads())
            ZRLog(QStringLiteral("Could not save the unfinished downloads"));
    }

    void createHistoryStore() override { ZRCompletedDownloadsController::shared(); }
};

using Slot = Platform::SharedInstance<ZRDelegateServices, EngineDelegateServices>;
} // namespace

ZRDelegateServices& ZRDelegateServices::shared() { return Slot::get(); }

// The caller gives up ownership of the services it passes.
void ZRDelegateServices::setShared(std::unique_ptr<ZRDelegateServices> services) { Slot::set(std::move(services)); }
