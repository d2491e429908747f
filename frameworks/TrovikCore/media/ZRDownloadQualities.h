#pragma once

#include "TrovikCore/media/ZRSubtitleQuality.h"
#include "TrovikCore/media/ZRVideoQuality.h"

#include <QList>

// What a page offers for one download: the renditions and the subtitle tracks.
struct ZRDownloadQualities {
    QList<ZRVideoQuality> videoQualities;
    QList<ZRSubtitleQuality> subtitleQualities;

    // A downloader made with these finds its renditions itself.
    static ZRDownloadQualities empty() { return {}; }
    bool isEmpty() const { return videoQualities.isEmpty() && subtitleQualities.isEmpty(); }
};
