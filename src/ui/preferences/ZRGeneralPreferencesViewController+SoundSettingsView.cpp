/*
 * Shows a popup with one row for successful and one for failed downloads, each with a sound picker
 * and a preview button. The constructor scans the sound folders once, and both pickers share that
 * list below their own fixed entry. A pick is written to the application preferences at once, and
 * the preview plays what is stored there, so it needs no link to the picker.
 */
#include "ZRGeneralPreferencesViewController.h"

#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ui/main_window/AlertAudioPlay.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

using View = ZRGeneralPreferencesViewController::SoundSettingsView;
using App = ZRApplicationPreferences;

namespace {
// The alert player reads WAV only; other sound-theme files could not be previewed or played.
bool isPlayable(const QFileInfo& file)
{
    static const QMimeType wav = QMimeDatabase().mimeTypeForName(QStringLiteral("audio/x-wav"));
    // Content decides, not the extension: a WAV file named bell.oga passes, while an Ogg file
    // named bell.wav does not.
    return file.isFile() && QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchContent).inherits(wav.name());
}

// The folders the player searches, in its order: "<dir>/sounds" and then its themes' "stereo" folders.
QStringList soundFolders(const QString& dataDirectory)
{
    // For "/usr/share" this gives "/usr/share/sounds" and then, for a theme folder "freedesktop",
    // "/usr/share/sounds/freedesktop/stereo". Folders that do not exist do no harm, as listing
    // them yields no entries.
    const QString sounds = dataDirectory + QStringLiteral("/sounds");
    QStringList folders { sounds };
    for (const QString& theme : QDir(sounds).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders << sounds + QLatin1Char('/') + theme + QStringLiteral("/stereo");
    return folders;
}
} // namespace

// Folders are walked in order of priority, and the first playable file of a name wins; later files
// of that name are skipped.
QList<SoundName> View::systemSoundNames(const QStringList& dataDirectories)
{
    QList<SoundName> names;
    QSet<QString> seen;
    for (const QString& directory : dataDirectories)
        for (const QString& folder : soundFolders(directory))
            for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
                // Only the last suffix is cut: "bell.low.wav" becomes "bell.low".
                const QString name = entry.completeBaseName();
                // A name counts as seen only once a playable file has it, so an unplayable
                // bell.oga does not hide a bell.wav found later. Testing the set first also spares
                // reading the content of duplicates.
                if (!seen.contains(name) && isPlayable(entry)) {
                    seen.insert(name);
                    names.append(SoundName { std::nullopt, name });
                }
            }
    // The search order has done its work by now, so the list can be sorted for reading. Labels
    // that differ only in case keep their search order.
    std::stable_sort(names.begin(), names.end(),
        [](const SoundName& a, const SoundName& b) { return a.label.compare(b.label, Qt::CaseInsensitive) < 0; });
    return names;
}

// The user's own data folder comes first in this list, so a personal sound takes precedence over a
// system one of the same name.
QList<SoundName> View::systemSoundNames()
{
    return systemSoundNames(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
}

QList<SoundName> View::successfulSoundNames() { return { SoundName::defaultSuccess() }; }
QList<SoundName> View::failureSoundNames() { return { SoundName::defaultFailure() }; }

// The sound list is initialised before the body because both picker calls read it. As a Qt::Popup
// the frame closes when the user clicks outside it.
View::SoundSettingsView(QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , _cachedSystemSoundNames(systemSoundNames())
{
    setWindowTitle(Localized("Sound Settings"));
    setFrameShape(QFrame::StyledPanel);
    m_success = picker(successfulSoundNames(), App::successfulSound(), true);
    m_failure = picker(failureSoundNames(), App::failureSound(), false);
    auto* grid = new QGridLayout(this);
    const QList<std::tuple<QString, QComboBox*, void (View::*)()>> rows {
        { Localized("Successful Download Sound"), m_success, &View::previewSuccessfulSound },
        { Localized("Failed Download Sound"), m_failure, &View::previewFailureSound },
    };
    for (int index = 0; index < rows.size(); ++index) {
        const auto& [title, picker, preview] = rows.at(index);
        picker->setAccessibleName(title);
        auto* play = new QToolButton(this);
        play->setAutoRaise(true);
        play->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-start"), style()->standardIcon(QStyle::SP_MediaPlay)));
        play->setAccessibleName(Localized("Preview Sound"));
        play->setToolTip(Localized("Preview Sound"));
        connect(play, &QToolButton::clicked, this, preview);
        grid->addWidget(new QLabel(title, this), index, 0);
        grid->addWidget(picker, index, 1);
        grid->addWidget(play, index, 2);
    }
    grid->setColumnStretch(0, 1);
    setMinimumWidth(400);
}

QComboBox* View::picker(const QList<SoundName>& fixed, const SoundName& selected, bool success)
{
    auto* box = new QComboBox(this);
    auto add = [&](const SoundName& sound) {
        // The item carries the sound as JSON, from which the handler below rebuilds it without
        // searching the lists again.
        box->addItem(sound.label, QVariant::fromValue(sound.toJson()));
        // If the stored sound matches no entry, for example because its file was removed, the box
        // stays on its first entry and the preference is left alone.
        if (sound == selected)
            box->setCurrentIndex(box->count() - 1);
    };
    for (const SoundName& sound : fixed)
        add(sound);
    if (!_cachedSystemSoundNames.isEmpty())
        box->insertSeparator(box->count());
    for (const SoundName& sound : _cachedSystemSoundNames)
        add(sound);
    // activated reports picks by the user, not setCurrentIndex, so selecting the stored sound
    // above writes nothing.
    connect(box, &QComboBox::activated, this, [box, success](int index) {
        const std::optional<SoundName> sound = SoundName::fromJson(box->itemData(index).toJsonObject());
        if (!sound)
            return;
        ZRPreferences::shared().perform([&] { success ? App::setSuccessfulSound(*sound) : App::setFailureSound(*sound); });
    });
    return box;
}

// Reads the preference at the moment of the click, so a sound just picked is the one that plays.
void View::previewSuccessfulSound() { AlertAudioPlay(App::successfulSound().id()); }
void View::previewFailureSound() { AlertAudioPlay(App::failureSound().id()); }
