/*
 * Chooses subtitle tracks for a download from a snapshot of the settings, so the choice depends
 * only on the arguments passed in. One title test serves both the enabled flags and the by-title
 * choice, which keeps the two in agreement about which titles match. The other mode follows a
 * single selected track, and a first candidate for it comes from the tracks' sort keys and the
 * system language.
 */
#include "TrovikCore/media/ZRSubtitleSelector.h"

#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QLocale>

namespace {
bool titleListed(const ZRSubtitleQuality& track, const QStringList& titles)
{
    // A nameless track is matched as "unknown", so a list holding "Unknown" picks it up.
    const QString title = track.name.isEmpty() ? QStringLiteral("unknown") : track.name;
    return titles.contains(title, Qt::CaseInsensitive);
}
} // namespace

ZRSubtitleSelector::Settings ZRSubtitleSelector::currentSettings()
{
    return { ZREnginePreferences::downloadsSubtitles.get(), ZREnginePreferences::downloadSubtitlesOnly.get(),
        ZREnginePreferences::subtitleDownloadMode.get(), ZREnginePreferences::automaticSubtitleSelectionTitles() };
}

QList<ZRSubtitleQuality> ZRSubtitleSelector::markEnabled(QList<ZRSubtitleQuality> tracks, const Settings& settings)
{
    for (ZRSubtitleQuality& track : tracks)
        track.isEnabled = settings.mode == ZRSubtitleDownloadMode::ByTitle && titleListed(track, settings.automaticTitles);
    return tracks;
}

QList<ZRSubtitleQuality> ZRSubtitleSelector::tracksToDownload(const QList<ZRSubtitleQuality>& tracks,
    const std::optional<ZRSubtitleQuality>& selected, const Settings& settings)
{
    // Asking for subtitles only means asking for subtitles.
    if (!settings.downloadsSubtitles && !settings.downloadSubtitlesOnly)
        return {};
    // This mode ignores `selected`; several tracks may come back, in their original order.
    if (settings.mode == ZRSubtitleDownloadMode::ByTitle) {
        QList<ZRSubtitleQuality> listed;
        for (const ZRSubtitleQuality& track : tracks)
            if (titleListed(track, settings.automaticTitles))
                listed.append(track);
        return listed;
    }
    // The selection is matched by URL alone and the list's own copy is returned, so a selection
    // whose URL is no longer in the list yields nothing.
    if (selected)
        for (const ZRSubtitleQuality& track : tracks)
            if (track.url == selected->url)
                return { track };
    return {};
}

std::optional<ZRSubtitleQuality> ZRSubtitleSelector::initialSelection(const QList<ZRSubtitleQuality>& tracks)
{
    // Among equal keys the first track wins: keys 0, 1, 1 give the second track. When no key is
    // above 0, the language decides.
    const auto best = std::max_element(tracks.cbegin(), tracks.cend(),
        [](const ZRSubtitleQuality& a, const ZRSubtitleQuality& b) { return a.sortKey < b.sortKey; });
    if (best != tracks.cend() && best->sortKey > 0)
        return *best;
    // Only the primary language counts: a locale "de_AT" becomes "de" and matches a track coded
    // "de-CH".
    const QString language = QLocale().name().section(u'_', 0, 0);
    for (const ZRSubtitleQuality& track : tracks)
        if (!language.isEmpty() && track.languageCode.section(u'-', 0, 0).compare(language, Qt::CaseInsensitive) == 0)
            return track;
    return std::nullopt;
}
