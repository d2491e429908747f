#pragma once

#include "TrovikCore/media/ZRVideoQuality.h"
#include "TrovikCore/settings/ZREngineValues.h"

#include <QList>
#include <QSize>
#include <optional>

// Picks the rendition a download fetches from what its page offers, by the quality settings.
class ZRQualitySelector {
public:
    struct Settings {
        ZRQualitySelectionPreference preference = ZRQualitySelectionPreference::Best;
        bool preferMP4 = false;   // between renditions of the chosen size, MP4 wins
        bool forceMP4 = false;    // only MP4 renditions count while there is one
        QSize customSizeLimit;    // for CustomSizeLimit; 0 in a dimension: no limit there
    };

    static Settings currentSettings();

    // No value only when there is nothing to choose from.
    static std::optional<ZRVideoQuality> select(const QList<ZRVideoQuality>& qualities, const Settings& settings);
    static std::optional<ZRVideoQuality> select(const QList<ZRVideoQuality>& qualities) { return select(qualities, currentSettings()); }
    // The best audio rendition, for downloads that keep only the sound.
    static std::optional<ZRVideoQuality> bestAudio(const QList<ZRVideoQuality>& qualities);

    // The largest height a preference allows; no value for those without a height cap.
    static std::optional<int> heightLimit(ZRQualitySelectionPreference preference);
    static bool isMP4(const ZRVideoQuality& quality);
};
