/*
 * Edits the subtitle and audio track settings, which are stored at two different moments. Check
 * boxes and mode buttons write their setting on each click, whereas the two title lists stay in
 * their widgets until savePreferences stores them. loadPreferences fills all controls from the
 * settings, and each showing of the pane reads the subtitle titles again. Two rules tie controls
 * together: the subtitles-only box depends on subtitles being downloaded, and exactly one mode
 * button is kept on.
 */
#include "ZRSubtitlesPreferencesViewController.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRSubtitleLanguageList.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
using E = ZREnginePreferences;

bool isOn(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

QLabel* footnote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}
} // namespace

ZRSubtitlesPreferencesViewController::ZRSubtitlesPreferencesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _downloadsSubtitlesButton = new QCheckBox(Localized("Download subtitles"), this);
    _downloadsSubtitlesOnlyButton = new QCheckBox(Localized("Download only subtitles, without the video"), this);
    _keepSubtitlesFormatButton = new QCheckBox(Localized("Keep the original subtitle format"), this);
    _singleModeButton = new QRadioButton(Localized("Download the one subtitle track chosen for the download"), this);
    _multipleModeButton = new QRadioButton(Localized("Download every subtitle track whose title is listed:"), this);
    // The two buttons are kept apart by the pane itself, as the settings say.
    _singleModeButton->setAutoExclusive(false);
    _multipleModeButton->setAutoExclusive(false);
    _subtitleTitlesTableView = new ZRSubtitleLanguageList(this);
    _audioTitlesTableView = new ZRSubtitleLanguageList(this);

    auto* indented = new QVBoxLayout;
    // The indent marks this box as dependent on the one above; updateSubtitlesOnlyEnabled enforces
    // that.
    indented->setContentsMargins(24, 0, 0, 0);
    indented->addWidget(_downloadsSubtitlesOnlyButton);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(Localized("Subtitles:"), _downloadsSubtitlesButton);
    form->addRow(QString(), indented);
    form->addRow(QString(), _keepSubtitlesFormatButton);
    form->addRow(Localized("Tracks:"), _singleModeButton);
    form->addRow(QString(), _multipleModeButton);
    form->addRow(QString(), _subtitleTitlesTableView);
    form->addRow(Localized("Audio:"), footnote(Localized("When a video has several audio tracks, the first track whose title "
                                                          "is listed here is downloaded, in the order of the list:"), this));
    form->addRow(QString(), _audioTitlesTableView);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    setMinimumWidth(600);

    // Each widget is named after its member, so it can be found with findChild. A renamed member
    // needs its string changed too.
    const QList<std::pair<QWidget*, const char*>> outlets {
        { _downloadsSubtitlesButton, "_downloadsSubtitlesButton" }, { _downloadsSubtitlesOnlyButton, "_downloadsSubtitlesOnlyButton" },
        { _keepSubtitlesFormatButton, "_keepSubtitlesFormatButton" }, { _audioTitlesTableView, "_audioTitlesTableView" },
        { _singleModeButton, "_singleModeButton" }, { _multipleModeButton, "_multipleModeButton" },
        { _subtitleTitlesTableView, "_subtitleTitlesTableView" },
    };
    for (const auto& [widget, name] : outlets)
        widget->setObjectName(QLatin1String(name));

    // The signal clicked is not sent by setChecked, so filling the controls in loadPreferences
    // writes nothing back.
    connect(_downloadsSubtitlesButton, &QCheckBox::clicked, this, &ZRSubtitlesPreferencesViewController::toggleDownloadSubtitles);
    // This box and the next affect no other control, so they store their state directly; the
    // download box needs a method because it can change this one.
    connect(_downloadsSubtitlesOnlyButton, &QCheckBox::clicked, this, [this] {
        ZRPreferences::shared().perform([this] { E::downloadSubtitlesOnly.set(isOn(_downloadsSubtitlesOnlyButton)); });
    });
    connect(_keepSubtitlesFormatButton, &QCheckBox::clicked, this, [this] {
        ZRPreferences::shared().perform([this] { E::keepOriginalSubtitlesFormat.set(isOn(_keepSubtitlesFormatButton)); });
    });
    // Both buttons share one handler and are told apart by the pointer, which is captured by value
    // because the loop variable is gone when a click comes.
    for (QRadioButton* button : { _singleModeButton, _multipleModeButton })
        connect(button, &QRadioButton::clicked, this, [this, button] { toggleSubtitleDownloadMode(button); });
}

QString ZRSubtitlesPreferencesViewController::paneName() const { return Localized("Subtitles & Audio"); }

QIcon ZRSubtitlesPreferencesViewController::paneIcon() const
{
    // Falls back in order: the subtitles icon of the theme, then its audio icon, then the style's
    // volume icon.
    return QIcon::fromTheme(QStringLiteral("media-view-subtitles-symbolic"),
        QIcon::fromTheme(QStringLiteral("audio-x-generic"), QApplication::style()->standardIcon(QStyle::SP_MediaVolume)));
}

void ZRSubtitlesPreferencesViewController::loadPreferences()
{
    _downloadsSubtitlesButton->setChecked(E::downloadsSubtitles.get());
    _downloadsSubtitlesOnlyButton->setChecked(E::downloadSubtitlesOnly.get());
    _keepSubtitlesFormatButton->setChecked(E::keepOriginalSubtitlesFormat.get());
    // Reads the download box rather than the setting, so it must follow the setChecked call for
    // that box.
    updateSubtitlesOnlyEnabled();
    _subtitleTitlesTableView->setLanguages(E::automaticSubtitleSelectionTitles());
    _audioTitlesTableView->setLanguages(E::automaticAudioSelectionTitles());
    // Every mode other than ByTitle counts as the single mode, so one button and not both is on
    // after loading.
    const bool multiple = E::subtitleDownloadMode.get() == ZRSubtitleDownloadMode::ByTitle;
    _singleModeButton->setChecked(!multiple);
    _multipleModeButton->setChecked(multiple);
}

// The only place where the title lists are written; edits made in them since loading are not in
// the settings before this call. The other controls are left out because their clicks have already
// stored them.
void ZRSubtitlesPreferencesViewController::savePreferences()
{
    ZRPreferences::shared().perform([this] {
        E::setAutomaticSubtitleSelectionTitles(_subtitleTitlesTableView->languages());
        E::setAutomaticAudioSelectionTitles(_audioTitlesTableView->languages());
    });
}

// Replaces whatever the subtitle list held with the stored titles. The audio list is not touched
// and keeps what loadPreferences or the user put there.
void ZRSubtitlesPreferencesViewController::viewWillAppear()
{
    _subtitleTitlesTableView->setLanguages(E::automaticSubtitleSelectionTitles());
}

void ZRSubtitlesPreferencesViewController::showEvent(QShowEvent* event)
{
    // The base class handles the event first, then the list is refreshed.
    ZRPreferencePaneViewController::showEvent(event);
    viewWillAppear();
}

void ZRSubtitlesPreferencesViewController::toggleDownloadSubtitles()
{
    // The box has already changed when the click arrives, so this is the new state.
    const bool on = isOn(_downloadsSubtitlesButton);
    ZRPreferences::shared().perform([&] {
        E::downloadsSubtitles.set(on);
        // Subtitles only, without subtitles, would mean downloading nothing.
        if (!on && isOn(_downloadsSubtitlesOnlyButton)) {
            // Clearing the tick in code sends no clicked signal, so the handler of that box does
            // not run and its setting has to be written here as well. With both boxes ticked,
            // unticking the first thus stores false for both.
            _downloadsSubtitlesOnlyButton->setChecked(false);
            E::downloadSubtitlesOnly.set(false);
        }
    });
    // Comes last so that the dependent box is greyed out with its tick already cleared.
    updateSubtitlesOnlyEnabled();
}

void ZRSubtitlesPreferencesViewController::updateSubtitlesOnlyEnabled()
{
    _downloadsSubtitlesOnlyButton->setEnabled(isOn(_downloadsSubtitlesButton));
}

// Does by hand what automatic exclusivity would do: switches the other button off, keeps the
// clicked one on and stores the matching mode.
void ZRSubtitlesPreferencesViewController::toggleSubtitleDownloadMode(QRadioButton* sender)
{
    ZRSubtitleDownloadMode mode;
    if (sender == _singleModeButton) {
        _multipleModeButton->setChecked(false);
        mode = ZRSubtitleDownloadMode::SelectedTrack;
    } else if (sender == _multipleModeButton) {
        _singleModeButton->setChecked(false);
        mode = ZRSubtitleDownloadMode::ByTitle;
    } else {
        // An unknown sender, null included, changes neither the buttons nor the setting. This
        // return also ensures that mode has a value wherever it is used below.
        return;
    }
    // A mode button stays on when clicked again, as radio buttons do.
    sender->setChecked(true);
    // The mode is captured by value, so the lambda does not depend on this method's local
    // variable.
    ZRPreferences::shared().perform([mode] { E::subtitleDownloadMode.set(mode); });
}
