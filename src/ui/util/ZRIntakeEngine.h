#pragma once

#include <QList>
#include <QUrl>
#include <memory>

class ZRDownloader;

// Where link intake hands its work: the engine's queue by default, a recorder in tests.
class ZRIntakeEngine {
public:
    virtual ~ZRIntakeEngine() = default;

    // Has the engine recognise and queue the links, with no custom destination and the
    // postprocessing of the settings.
    virtual void processLinks(const QList<QUrl>& links) = 0;
    // Queues ready downloads in order; the engine takes ownership.
    virtual void addDownloaders(const QList<ZRDownloader*>& downloaders) = 0;

    static ZRIntakeEngine& shared();
    static void setShared(std::unique_ptr<ZRIntakeEngine> engine);
};
