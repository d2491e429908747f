/*
 * Builds a row's subtitle menu and carries out its choices. A click on a track or on "No
 * Subtitles" goes to select(), which either sets the one track of this download or, in by-title
 * mode, lets chooseByTitle() edit the shared preference list, and then refreshes the row's title.
 * The "Download Subtitles" submenu is separate: it goes straight to saveTrack() and changes no
 * selection. The downloader and row are held by guarded pointers, since either may be gone by the
 * time an item is clicked.
 */
#include "ZRDownloadSubtitlesMenu.h"
#include "ZRDownloadCollectionViewItem.h"
#include "ZRDownloadRowActions.h"
#include "ZRDownloadRowServices.h"
#include "ZRRichMenuAction.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/media/ZRSubtitleSelector.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <algorithm>

namespace {
// Stands in for the label of a nameless track when titles are removed from the list.
const QString unknownTitle = QStringLiteral("unknown");

bool isByTitle() { return ZREnginePreferences::subtitleDownloadMode.get() == ZRSubtitleDownloadMode::ByTitle; }

// Every entry of `title` goes, whatever its case.
void removeTitle(QStringList& list, const QString& title)
{
    list.removeIf([&](const QString& entry) { return entry.compare(title, Qt::CaseInsensitive) == 0; });
}

// The flag sets the button order and, with it, which response means yes: with cancel first the
// confirmation is the second button, otherwise the first. Both places must change together.
bool confirmed(const QString& message, bool cancelFirst, const QString& confirmation)
{
    ZRAlert alert;
    alert.messageText = message;
    alert.informativeText = Localized("You can manage automatically downloaded subtitles in Settings.");
    if (cancelFirst) {
        alert.addCancelButton();
        alert.buttons << confirmation;
    } else {
        alert.buttons << confirmation;
        alert.addCancelButton();
    }
    const int response = ZRAlertPresenter::shared().runModal(alert).response;
    return response == (cancelFirst ? ZRAlertSecondButtonReturn : ZRAlertFirstButtonReturn);
}

ZRRichMenuAction* trackItem(const ZRSubtitleQuality& track, QObject* parent)
{
    return new ZRRichMenuAction({ { ZRDownloadSubtitlesMenu::menuTitle(track), false }, { track.format.stringValue(), true } }, parent);
}
} // namespace

ZRDownloadSubtitlesMenu::ZRDownloadSubtitlesMenu(ZRDownloadCollectionViewItem* row, ZRDownloader* downloader, QWidget* parent)
    : QMenu(parent)
    , m_row(row)
    , m_downloader(downloader)
{
    QFont menuFont = font();
    menuFont.setPointSizeF(11);
    setFont(menuFont);
    // Without a downloader the menu stays empty.
    if (!downloader)
        return;
    if (downloader->subtitleQualities().size() < manyTracks) {
        addChoices(*downloader);
        addSeparator();
        addDownloadSubtitlesItem(*downloader);
    } else {
        addDownloadSubtitlesItem(*downloader);
        addSeparator();
        addChoices(*downloader);
    }
}

QList<ZRSubtitleQuality> ZRDownloadSubtitlesMenu::sortedTracks(const QList<ZRSubtitleQuality>& tracks)
{
    QList<ZRSubtitleQuality> sorted = tracks;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ZRSubtitleQuality& a, const ZRSubtitleQuality& b) {
        if (a.sortKey != b.sortKey)
            return a.sortKey > b.sortKey;
        // Normalizing makes a composed "é" equal to "e" with a combining accent. The comparison
        // goes by character code, so "Z" comes before "a".
        return QString::compare(a.name.normalized(QString::NormalizationForm_C), b.name.normalized(QString::NormalizationForm_C),
                   Qt::CaseSensitive) < 0;
    });
    return sorted;
}

QString ZRDownloadSubtitlesMenu::menuTitle(const ZRSubtitleQuality& track)
{
    return track.name.isEmpty() ? track.format.fileExtension() : track.name;
}

void ZRDownloadSubtitlesMenu::addChoices(ZRDownloader& downloader)
{
    // The engine's flags, read again for the list as it is now.
    const QList<ZRSubtitleQuality> tracks = ZRSubtitleSelector::markEnabled(downloader.subtitleQualities(), ZRSubtitleSelector::currentSettings());
    const bool byTitle = isByTitle();
    QAction* none = addAction(Localized("No Subtitles"));
    none->setCheckable(true);
    // By title, the item is checked when no track is enabled, which includes a download without
    // tracks. Otherwise it is checked when no track is selected.
    none->setChecked(byTitle ? std::none_of(tracks.begin(), tracks.end(), [](const ZRSubtitleQuality& t) { return t.isEnabled; })
                             : !downloader.selectedSubtitleQuality());
    connect(none, &QAction::triggered, this, [this, none] { select(std::nullopt, !none->isChecked()); });
    addSeparator();
    for (const ZRSubtitleQuality& track : sortedTracks(tracks)) {
        // The click handler below copies the track, because the sorted list is gone once the menu
        // is built.
        ZRRichMenuAction* item = trackItem(track, this);
        item->setCheckable(true);
        item->setChecked(byTitle ? track.isEnabled : downloader.selectedSubtitleQuality() == track);
        // Triggering a checkable item flips it first: the state before the click is the other one.
        connect(item, &QAction::triggered, this, [this, item, track] { select(track, !item->isChecked()); });
        addAction(item);
    }
}

void ZRDownloadSubtitlesMenu::addDownloadSubtitlesItem(ZRDownloader& downloader)
{
    QAction* item = addAction(Localized("Download Subtitles"));
    auto* submenu = new QMenu(this);
    submenu->setFont(font());
    for (const ZRSubtitleQuality& track : downloader.subtitleQualities()) {
        ZRRichMenuAction* choice = trackItem(track, submenu);
        // A guarded pointer, so a click after the download has gone does nothing.
        const QPointer<ZRDownloader> bound = &downloader;
        connect(choice, &QAction::triggered, submenu, [bound, track] {
            if (bound)
                saveTrack(*bound, track);
        });
        submenu->addAction(choice);
    }
    item->setMenu(submenu);
}

// `currentlyOn` is the item's state before the click and matters only by title. In the other mode,
// choosing the selected track again just sets it once more.
void ZRDownloadSubtitlesMenu::select(const std::optional<ZRSubtitleQuality>& track, bool currentlyOn)
{
    if (!m_downloader)
        return;
    if (isByTitle()) {
        // A cancelled question leaves the row's title alone.
        if (!chooseByTitle(m_downloader->subtitleQualities(), track, currentlyOn))
            return;
    } else {
        m_downloader->setSelectedSubtitleQuality(track);
    }
    // The row may show another download by now; its title is then not this menu's to reload.
    if (m_row && m_row->downloader() == m_downloader)
        m_row->reloadTitle();
}

// Four cases: switching "No Subtitles" off adds all labels, switching it on removes them,
// switching a track off removes its label, and switching one on adds it. Only the last goes ahead
// without a question. The edits are made to a local list, so cancelling leaves the preference
// untouched.
bool ZRDownloadSubtitlesMenu::chooseByTitle(const QList<ZRSubtitleQuality>& tracks, const std::optional<ZRSubtitleQuality>& track, bool currentlyOn)
{
    QStringList list = ZREnginePreferences::automaticSubtitleSelectionTitles();
    if (!track && currentlyOn) {
        if (!confirmed(Localized("Selecting this option will enable all subtitles for this download and will also add all the labels "
                                 "from the list of automatically downloaded subtitles."),
                false, Localized("Continue")))
            return false;
        // The check sees labels added earlier in this loop. With "English" in the list, the tracks
        // "english", "French" and "french" add only "French". Nameless tracks have no label to
        // add.
        for (const ZRSubtitleQuality& each : tracks)
            if (!each.name.isEmpty() && !list.contains(each.name, Qt::CaseInsensitive))
                list.append(each.name);
    } else if (!track) {
        if (!confirmed(Localized("Selecting this option will disable all subtitles for this download which will also remove all the "
                                 "labels from the list of automatically downloaded subtitles."),
                true, Localized("Remove")))
            return false;
        // Only labels of this download's tracks go; titles known from other downloads stay in the
        // list.
        for (const ZRSubtitleQuality& each : tracks)
            removeTitle(list, each.name.isEmpty() ? unknownTitle : each.name);
    } else if (currentlyOn) {
        const QString title = track->name.isEmpty() ? unknownTitle : track->name;
        if (!confirmed(Localized("Disabling this subtitle will also remove the label '%1' from the list of automatically downloaded subtitles.")
                           .arg(title),
                false, Localized("Continue")))
            return false;
        removeTitle(list, title);
    } else if (!track->name.isEmpty()) {
        list.append(track->name);
    }
    ZREnginePreferences::setAutomaticSubtitleSelectionTitles(list);
    return true;
}

void ZRDownloadSubtitlesMenu::saveTrack(ZRDownloader& downloader, const ZRSubtitleQuality& track)
{
    // The extension depends on whether the original format is kept. The suggested name and the
    // panel's filter share it, so they agree.
    const QString extension = track.format.savedFileExtension(ZREnginePreferences::keepOriginalSubtitlesFormat.get());
    const std::optional<QString> path = ZRDownloadRowServices::shared().chooseSaveFile(ZRDownloadRowActions::suggestedFileName(downloader, extension),
        Localized("Subtitles (*.%1)").arg(extension));
    if (!path)
        return;
    // The completion captures nothing, so it doesn't depend on the menu still existing when the
    // download ends.
    downloader.downloadSubtitlesToFile(track, *path, [](const std::optional<ZRError>& error) {
        if (!error) {
            ZRDownloadRowServices::shared().showConfirmation(Localized("Downloaded"));
            return;
        }
        ZRAlert alert;
        alert.messageText = error->message;
        alert.style = ZRAlert::Style::Critical;
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
    });
}
