/*
 * Builds a form of download settings in which each control writes its own setting as soon as the
 * user changes it, so Back and Continue have nothing to save. The constructor creates and connects
 * the controls, then loadPreferences fills them from the stored values. Filling must not look like
 * user input, so most controls listen to signals that only user actions emit, and the spin box is
 * blocked while it is set. The postprocessing choice also decides whether the preset row is
 * visible.
 */
#include "ZRBasicPreferencesPageViewController.h"

#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRMakerWebPages.h"
#include "ui/preferences/PostprocessingChoices.h"
#include "ui/preferences/QualityChoices.h"
#include "ui/preferences/ZRPostprocessingPreferencesViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {
using E = ZREnginePreferences;
using Option = ZRPostprocessingPreference;

// Makes a check box that passes its new state to store. It listens to clicked, which setChecked
// does not emit, so loadPreferences can tick boxes without writing settings back. store is a plain
// function pointer, so the lambdas given to it cannot capture anything.
QCheckBox* settingBox(const QString& title, QWidget* parent, void (*store)(bool))
{
    auto* box = new QCheckBox(title, parent);
    QObject::connect(box, &QCheckBox::clicked, parent, [box, store] { store(box->checkState() == Qt::Checked); });
    return box;
}
} // namespace

ZRBasicPreferencesPageViewController::ZRBasicPreferencesPageViewController(QWidget* parent)
    : ZRIntroPageViewController(Localized("Basic Settings"),
        Localized("Choose how Trovik downloads. You can change all of this later in the settings."), parent)
{
    _automaticallyStartsDownloadsButton = settingBox(Localized("Start downloads automatically"), this,
        [](bool on) { E::automaticallyStartsDownloads.set(on); });
    _downloadsSubtitlesButton = settingBox(Localized("Download subtitles"), this, [](bool on) { E::downloadsSubtitles.set(on); });
    _forceMP4FormatButton = settingBox(Localized("Always convert to MP4"), this,
        [](bool on) { ZRPreferences::shared().perform([on] { E::forceMP4Downloads.set(on); }); });
    _automaticallyDownloadAndInstallUpdatesButton = settingBox(Localized("Check for updates and download them automatically"), this, [](bool on) {
        HVUpdateProvider::shared().setAutomaticallyChecksForUpdates(on);
        HVUpdateProvider::shared().setAutomaticallyDownloadsUpdates(on);
    });
    // loadPreferences does not read this state from the provider; it switches both update options
    // on, and the tick matches that. Setting it here runs no handler.
    _automaticallyDownloadAndInstallUpdatesButton->setChecked(true);

    _maxNumberOfConcurrentDownloadsTextField = new QSpinBox(this);
    // The range also limits what loadPreferences can display: a stored 250 would show as 100.
    _maxNumberOfConcurrentDownloadsTextField->setRange(1, 100);
    // Unlike the other controls' signals, valueChanged is also emitted when code changes the
    // value, which is why loadPreferences blocks it.
    connect(_maxNumberOfConcurrentDownloadsTextField, &QSpinBox::valueChanged, this,
        [](int value) { E::maxNumberOfConcurrentDownloads.set(value); });
    _qualityPreferencePopUpButton = new QComboBox(this);
    QualityChoices::fill(_qualityPreferencePopUpButton);
    // activated reports only choices made by the user, so selecting an entry from code does not
    // call the handler.
    connect(_qualityPreferencePopUpButton, &QComboBox::activated, this, &ZRBasicPreferencesPageViewController::qualityPreferenceChanged);
    _postprocessingPopUpButton = new QComboBox(this);
    _postprocessingPopUpButton->addItems(PostprocessingChoices::optionTitles());
    connect(_postprocessingPopUpButton, &QComboBox::activated, this, &ZRBasicPreferencesPageViewController::postprocessingChanged);
    _vantilePresetsLabel = new QLabel(Localized("Vantile preset:"), this);
    _vantilePresetsPopUpButton = new QComboBox(this);
    // The entry's data is passed on, not its visible text, so the data must identify the preset.
    connect(_vantilePresetsPopUpButton, &QComboBox::activated, this,
        [this](int index) { PostprocessingChoices::choosePreset(_vantilePresetsPopUpButton->itemData(index).toString()); });

    _vantileInstalledImageView = new QLabel(this);
    _vantileInstalledLabel = new QLabel(this);
    _learnAboutVantileButton = new QPushButton(Localized("Learn About Vantile..."), this);
    connect(_learnAboutVantileButton, &QPushButton::clicked, this, [] { ZRMakerWebPages::open(ZRMakerWebPages::vantileProductPage); });
    auto* vantile = new QHBoxLayout;
    vantile->addWidget(_vantileInstalledImageView);
    vantile->addWidget(_vantileInstalledLabel);
    vantile->addWidget(_learnAboutVantileButton);
    vantile->addStretch(1);

    auto* form = new QFormLayout;
    form->addRow(Localized("Quality:"), _qualityPreferencePopUpButton);
    form->addRow(Localized("Simultaneous downloads:"), _maxNumberOfConcurrentDownloadsTextField);
    form->addRow(Localized("After downloading:"), _postprocessingPopUpButton);
    form->addRow(_vantilePresetsLabel, _vantilePresetsPopUpButton);
    form->addRow(QString(), vantile);
    contentLayout()->addLayout(form);
    for (QCheckBox* box : { _automaticallyStartsDownloadsButton, _downloadsSubtitlesButton, _forceMP4FormatButton,
             _automaticallyDownloadAndInstallUpdatesButton })
        contentLayout()->addWidget(box);

    addButton(Localized("Back"), &ZRIntroPageViewController::previous, false);
    addButton(Localized("Continue"), &ZRIntroPageViewController::next);
    // Has to come last, since it touches nearly every control created above.
    loadPreferences();
}

void ZRBasicPreferencesPageViewController::loadPreferences()
{
    _automaticallyStartsDownloadsButton->setChecked(E::automaticallyStartsDownloads.get());
    _downloadsSubtitlesButton->setChecked(E::downloadsSubtitles.get());
    QualityChoices::select(_qualityPreferencePopUpButton, E::qualitySelectionPreference.get());
    {
        // Without the blocker, setValue would emit valueChanged and write the number straight back
        // to the setting. The inner braces end the blocking right after the value is set.
        const QSignalBlocker blocker(_maxNumberOfConcurrentDownloadsTextField);
        _maxNumberOfConcurrentDownloadsTextField->setValue(E::maxNumberOfConcurrentDownloads.get());
    }
    _forceMP4FormatButton->setChecked(E::forceMP4Downloads.get());
    // The stored enum value serves directly as the row number, so the titles from
    // PostprocessingChoices must keep the enum's order. postprocessingChanged relies on the same
    // match in the other direction.
    _postprocessingPopUpButton->setCurrentIndex(int(E::postprocessingPreference.get()));
    ZRPostprocessingPreferencesViewController::populatePopUpButtonWithVantilePresets(_vantilePresetsPopUpButton, E::vantilePreset.get());

    // Asked once, while the page is built; the label, the icon and the Learn About button keep
    // this answer for the page's lifetime.
    const bool installed = ZRVantileIntegration::shared().isAvailable();
    _vantileInstalledLabel->setText(installed ? Localized("Vantile is installed.") : Localized("Vantile is not installed."));
    _vantileInstalledImageView->setPixmap(QApplication::style()
                                              ->standardIcon(installed ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxInformation)
                                              .pixmap(16, 16));
    _learnAboutVantileButton->setVisible(!installed);

    // Runs during construction, and the assistant constructs its pages together when it loads its
    // window, so this takes effect before the user reaches the page. Unticking the box later turns
    // both options off again.
    HVUpdateProvider::shared().setAutomaticallyChecksForUpdates(true);
    HVUpdateProvider::shared().setAutomaticallyDownloadsUpdates(true);
    updateVantilePresetsVisibility();
}

void ZRBasicPreferencesPageViewController::qualityPreferenceChanged(int index)
{
    const QVariant raw = _qualityPreferencePopUpButton->itemData(index);
    // An entry without data gives an invalid variant, which toInt would turn into 0 and so store
    // as if quality 0 had been chosen.
    if (!raw.isValid())
        return;
    // Unlike the settings menu and the General pane, this page posts no change notification.
    E::qualitySelectionPreference.set(ZRQualitySelectionPreference(raw.toInt()));
}

void ZRBasicPreferencesPageViewController::postprocessingChanged(int index)
{
    // Guards the cast below: Qt uses -1 for no selection, and CustomScript is the highest value
    // accepted as an option.
    if (index < 0 || index > int(Option::CustomScript))
        return;
    // A refused choice leads to the alert about missing presets, and the menu goes back to the
    // option still stored. setCurrentIndex does not emit activated, so going back does not enter
    // this method again.
    if (!PostprocessingChoices::chooseOption(Option(index))) {
        ZRAlertPresenter::shared().present(PostprocessingChoices::noPresetsAlert(), window(), [](const ZRAlertResult&) {});
        _postprocessingPopUpButton->setCurrentIndex(int(E::postprocessingPreference.get()));
        return;
    }
    updateVantilePresetsVisibility();
}

void ZRBasicPreferencesPageViewController::updateVantilePresetsVisibility()
{
    // Reads the stored setting, not the menu, so the row follows what was accepted. That is why
    // both callers run this after the setting is final.
    const bool handOff = E::postprocessingPreference.get() == Option::Vantile;
    _vantilePresetsLabel->setVisible(handOff);
    _vantilePresetsPopUpButton->setVisible(handOff);
}
