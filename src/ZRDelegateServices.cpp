#include "ZRDelegateServices.h"

#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "Updating/HVUpdateProvider.h"
#include "ui/main_window/ZRLaunchQueueResetter.h"
#include "ZRCore/ZRLog.h"

#include <algorithm>

namespace {
class EngineDelegateServices : public ZRDelegateServices {
public:
    void checkLaunchQueue() override { ZRLaunchQueueResetter::checkForOptionKeyHeldDownOrPreviousCrash(); }

    bool hasPausedOrRunningDownloads() const override
    {
        const QList<ZRDownloader*> downloaders = ZRDownloadsController::shared().downloaders();
        return std::any_of(downloaders.cbegin(), downloaders.cend(), [](const ZRDownloader* d) { return d->isRunning(); });
    }

    bool isUpdateInProgress() const override { return HVUpdateProvider::shared().isCurrentlyDownloadingOrInstallingUpdate(); }

    void saveUnfinishedDownloads() override
    {
        if (!ZRDownloadsController::shared().saveUnfinishedDownloads())
            ZRLog(QStringLiteral("Could not save the unfinished downloads"));
    }

    void createHistoryStore() override { ZRCompletedDownloadsController::shared(); }
};

std::unique_ptr<ZRDelegateServices>& instance()
{
    static std::unique_ptr<ZRDelegateServices> services = std::make_unique<EngineDelegateServices>();
    return services;
}
} // namespace

ZRDelegateServices& ZRDelegateServices::shared() { return *instance(); }

void ZRDelegateServices::setShared(std::unique_ptr<ZRDelegateServices> services)
{
    instance() = services ? std::move(services) : std::make_unique<EngineDelegateServices>();
}
