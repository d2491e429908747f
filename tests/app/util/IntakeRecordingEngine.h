#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "ui/util/ZRIntakeEngine.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

// Stands in for the queue: records what intake hands over, in order, and owns the downloads.
class IntakeRecordingEngine : public ZRIntakeEngine {
public:
    // Installs a fresh recorder as the shared engine; it stays owned there.
    static IntakeRecordingEngine& install()
    {
        auto engine = std::make_unique<IntakeRecordingEngine>();
        IntakeRecordingEngine& reference = *engine;
        ZRIntakeEngine::setShared(std::move(engine));
        return reference;
    }

    void processLinks(const QList<QUrl>& links) override
    {
        processedLinks.append(links);
        events.append(QStringLiteral("processLinks"));
        if (onProcessLinks)
            onProcessLinks();
    }

    void addDownloaders(const QList<ZRDownloader*>& downloaders) override
    {
        QList<ZRDownloader*> batch;
        for (ZRDownloader* downloader : downloaders) {
            owned.emplace_back(downloader);
            batch.append(downloader);
        }
        addedBatches.append(batch);
        events.append(QStringLiteral("addDownloaders"));
    }

    QList<QList<QUrl>> processedLinks;
    QList<QList<ZRDownloader*>> addedBatches;
    QStringList events;
    std::function<void()> onProcessLinks;

private:
    std::vector<std::unique_ptr<ZRDownloader>> owned;
};
