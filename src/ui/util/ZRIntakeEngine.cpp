#include "ui/util/ZRIntakeEngine.h"

#include "TrovikCore/queue/ZRDownloadsController.h"

namespace {
class QueueIntakeEngine : public ZRIntakeEngine {
public:
    void processLinks(const QList<QUrl>& links) override
    {
        ZRDownloadsController::shared().processLinks(links, std::nullopt, ZRDownloader::PostProcessingOption::AsSetInSettings);
    }
    void addDownloaders(const QList<ZRDownloader*>& downloaders) override
    {
        ZRDownloadsController::shared().addDownloaders(downloaders);
    }
};

std::unique_ptr<ZRIntakeEngine>& instance()
{
    static std::unique_ptr<ZRIntakeEngine> engine;
    return engine;
}
} // namespace

ZRIntakeEngine& ZRIntakeEngine::shared()
{
    if (!instance())
        instance() = std::make_unique<QueueIntakeEngine>();
    return *instance();
}

void ZRIntakeEngine::setShared(std::unique_ptr<ZRIntakeEngine> engine) { instance() = std::move(engine); }
