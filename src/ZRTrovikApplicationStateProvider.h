#pragma once

#include "ZRCore/ZRApplicationStateProvider.h"

class ZRDownloader;

// The application's state items for support reports: the settings file's age, the custom
// integrations, the queue and every download in it, the page open in guided extraction.
class ZRTrovikApplicationStateProvider : public ZRBasicApplicationStateProvider {
public:
    QList<ZRApplicationStateItem> stateItems() const override;

    // One download as the report lists it.
    static QString description(const ZRDownloader& downloader);
};
