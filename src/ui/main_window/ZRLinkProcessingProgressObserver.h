#pragma once

#include "TrovikCore/downloader/ZRProcessedURL.h"

#include <QList>

// Hears the engine turning links into downloads. The implementing class must also be a QObject.
class ZRLinkProcessingProgressObserver {
public:
    virtual ~ZRLinkProcessingProgressObserver() = default;

    virtual void linkProcessingDidBegin() = 0;
    virtual void linkProcessingDidEnd(const QList<ZRProcessedURL>& failingToProcess) = 0;
};
