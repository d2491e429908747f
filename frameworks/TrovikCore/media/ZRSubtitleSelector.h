#pragma once

#include "TrovikCore/media/ZRSubtitleQuality.h"
#include "TrovikCore/settings/ZREngineValues.h"

#include <QList>
#include <QStringList>
#include <optional>

// Which subtitle tracks a download gets, by the subtitle settings.
class ZRSubtitleSelector {
public:
    struct Settings {
        bool downloadsSubtitles = true;
        bool downloadSubtitlesOnly = false;
        ZRSubtitleDownloadMode mode = ZRSubtitleDownloadMode::SelectedTrack;
        QStringList automaticTitles;
    };
    static Settings currentSettings();

    // Sets each track's enabled flag: in the by-title mode, whether its title is in the list.
    static QList<ZRSubtitleQuality> markEnabled(QList<ZRSubtitleQuality> tracks, const Settings& settings);
    // The tracks to save beside the media file.
    static QList<ZRSubtitleQuality> tracksToDownload(const QList<ZRSubtitleQuality>& tracks,
        const std::optional<ZRSubtitleQuality>& selected, const Settings& settings);
    // The track chosen for a new download: the page's default one, else one in the user's language.
    static std::optional<ZRSubtitleQuality> initialSelection(const QList<ZRSubtitleQuality>& tracks);
};
