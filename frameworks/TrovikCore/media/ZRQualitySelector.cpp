/*
 * Narrows the renditions of a page down to the one a download fetches. select() filters in a fixed
 * order: picture before sound, then MP4 when forced, then the size limit; the greatest of what is
 * left, by the ordering of ZRVideoQuality, wins. A filter that would leave nothing is not applied,
 * or gives way to the smallest rendition, so a list with entries leads to a choice. No state is
 * kept here; currentSettings() reads the preferences anew at each call.
 */
#include "TrovikCore/media/ZRQualitySelector.h"

#include "TrovikCore/settings/ZREnginePreferences.h"

#include <algorithm>

namespace {
using Quality = ZRVideoQuality;

bool fits(const Quality& quality, const QSize& limit)
{
    // Renditions of unknown size (and audio) never exceed a limit.
    return (limit.width() <= 0 || quality.width <= limit.width()) && (limit.height() <= 0 || quality.height <= limit.height());
}

// The best of `candidates`; with preferMP4, an MP4 of the same size beats a better other format.
Quality best(const QList<Quality>& candidates, bool preferMP4)
{
    // max_element returns the end iterator for an empty list, so callers must pass at least one
    // rendition.
    const Quality top = *std::max_element(candidates.cbegin(), candidates.cend());
    if (!preferMP4 || ZRQualitySelector::isMP4(top))
        return top;
    // With a 1920x1080 top that is no MP4, a 1920x1080 MP4 replaces it, but a 1280x720 MP4 does
    // not: the preference never costs size.
    QList<Quality> sameSize;
    for (const Quality& quality : candidates)
        if (quality.width == top.width && quality.height == top.height && quality.isAudioOnly() == top.isAudioOnly()
            && ZRQualitySelector::isMP4(quality))
            sameSize.append(quality);
    return sameSize.isEmpty() ? top : *std::max_element(sameSize.cbegin(), sameSize.cend());
}
} // namespace

ZRQualitySelector::Settings ZRQualitySelector::currentSettings()
{
    return { ZREnginePreferences::qualitySelectionPreference.get(), ZREnginePreferences::preferMP4Downloads.get(),
        ZREnginePreferences::forceMP4Downloads.get(), ZREnginePreferences::customSizeLimit() };
}

std::optional<int> ZRQualitySelector::heightLimit(ZRQualitySelectionPreference preference)
{
    switch (preference) {
    case ZRQualitySelectionPreference::UHD4K: return 2160;
    case ZRQualitySelectionPreference::Best:
    case ZRQualitySelectionPreference::Ask:
    case ZRQualitySelectionPreference::CustomSizeLimit: return std::nullopt;
    // The remaining enumerators have their height as their value. A new one without a height needs
    // its own case above.
    default: return int(preference);
    }
}

bool ZRQualitySelector::isMP4(const ZRVideoQuality& quality)
{
    // A stream is joined and remuxed into MP4, so it counts as one.
    switch (quality.format) {
    case Quality::Format::MP4:
    case Quality::Format::M4V:
    case Quality::Format::M4A:
    case Quality::Format::HLS:
        return true;
    default:
        return false;
    }
}

std::optional<ZRVideoQuality> ZRQualitySelector::select(const QList<ZRVideoQuality>& qualities, const Settings& settings)
{
    if (qualities.isEmpty())
        return std::nullopt;
    // Sound alone is the choice only where there is no picture.
    QList<Quality> candidates;
    std::copy_if(qualities.cbegin(), qualities.cend(), std::back_inserter(candidates), [](const Quality& q) { return !q.isAudioOnly(); });
    if (candidates.isEmpty())
        candidates = qualities;
    if (settings.forceMP4) {
        QList<Quality> mp4;
        std::copy_if(candidates.cbegin(), candidates.cend(), std::back_inserter(mp4), &ZRQualitySelector::isMP4);
        // Without an MP4 the whole list stays, so forcing the format cannot end in no choice.
        if (!mp4.isEmpty())
            candidates = mp4;
    }

    // A default QSize is -1 by -1, and fits() takes values up to 0 as no limit, so Best and Ask
    // let everything through. UHD4K gives 0 by 2160: the width is free, and a height of 2161 is
    // too much.
    QSize limit;
    if (settings.preference == ZRQualitySelectionPreference::CustomSizeLimit)
        limit = settings.customSizeLimit;
    else if (const std::optional<int> height = heightLimit(settings.preference))
        limit = QSize(0, *height);

    QList<Quality> within;
    std::copy_if(candidates.cbegin(), candidates.cend(), std::back_inserter(within), [&](const Quality& q) { return fits(q, limit); });
    if (!within.isEmpty())
        return best(within, settings.preferMP4);
    // Everything is larger than asked: the smallest comes closest.
    return *std::min_element(candidates.cbegin(), candidates.cend());
}

// Unlike select(), this does not fall back to renditions with a picture: a list without audio-only
// entries gives no value.
std::optional<ZRVideoQuality> ZRQualitySelector::bestAudio(const QList<ZRVideoQuality>& qualities)
{
    QList<Quality> audio;
    std::copy_if(qualities.cbegin(), qualities.cend(), std::back_inserter(audio), [](const Quality& q) { return q.isAudioOnly(); });
    if (audio.isEmpty())
        return std::nullopt;
    return *std::max_element(audio.cbegin(), audio.cend());
}
