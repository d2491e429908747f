#pragma once

#include "TrovikCore/media/ZRSubtitleQuality.h"

#include <QMenu>
#include <QPointer>
#include <optional>

class ZRDownloadCollectionViewItem;
class ZRDownloader;

// The row's subtitle menu: which tracks the download gets, and saving any track at once. In the
// by-title mode a choice edits the list of titles every download takes its subtitles by.
class ZRDownloadSubtitlesMenu : public QMenu {
    Q_OBJECT
public:
    // From this many tracks on, "Download Subtitles" comes first.
    static constexpr int manyTracks = 11;

    ZRDownloadSubtitlesMenu(ZRDownloadCollectionViewItem* row, ZRDownloader* downloader, QWidget* parent = nullptr);

    // Greater sort keys first; equal keys by title; equal titles in the engine's order.
    static QList<ZRSubtitleQuality> sortedTracks(const QList<ZRSubtitleQuality>& tracks);
    // The track's title, else its format's name.
    static QString menuTitle(const ZRSubtitleQuality& track);
    // A choice in the by-title mode: asks where the table of cases says so, then edits the list.
    // `track` none is "No Subtitles". False when the user cancelled.
    static bool chooseByTitle(const QList<ZRSubtitleQuality>& tracks, const std::optional<ZRSubtitleQuality>& track, bool currentlyOn);
    // Saves one track where the user picks, named after the download.
    static void saveTrack(ZRDownloader& downloader, const ZRSubtitleQuality& track);

private:
    void addChoices(ZRDownloader& downloader);
    void addDownloadSubtitlesItem(ZRDownloader& downloader);
    void select(const std::optional<ZRSubtitleQuality>& track, bool currentlyOn);

    QPointer<ZRDownloadCollectionViewItem> m_row;
    QPointer<ZRDownloader> m_downloader;
};
