/*
 * Builds a form of settings controls and carries each choice through to the stored preferences.
 * loadPreferences copies the stored values into the controls; after that, a user's action reaches
 * a slot that hands the choice to PostprocessingChoices, which can refuse the postprocessing
 * option or the stitching setting. On a refusal the slot puts the control back and shows an alert.
 * Which of the preset and script controls are visible follows the stored option, not the menu, so
 * visibility is updated after a choice has been accepted. The script editor is a separate window,
 * made when first asked for.
 */
#include "ZRPostprocessingPreferencesViewController.h"

#include "PostprocessingChoices.h"
#include "ZRPostprocessingPreferencesViewController+CustomScriptEditorController.h"

#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
using E = ZREnginePreferences;
using Option = ZRPostprocessingPreference;

// Heading, separator, presets: a menu of more items than this holds a preset.
constexpr int presetMenuFrame = 2;

// The position of a title is its meaning: the slots cast an item's index straight to an enum
// value, so the titles must come in the order of that enum.
QComboBox* popUp(const QStringList& titles, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems(titles);
    return box;
}

// A combo box has a QStandardItemModel unless it was given another model; with another one the
// cast yields null and nothing changes. The index must be that of an existing item.
void setItemEnabled(QComboBox* box, int index, bool enabled)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
        model->item(index)->setEnabled(enabled);
}

} // namespace

ZRPostprocessingPreferencesViewController::ZRPostprocessingPreferencesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _postprocessingPopUpButton = popUp(PostprocessingChoices::optionTitles(), this);
    _editCustomPostprocessingScriptSourceButton = new QPushButton(Localized("Edit Script..."), this);
    _audioFormatPreferencePopUpButton = popUp(PostprocessingChoices::audioFormatTitles(), this);
    _vantileInstalledLabel = new QLabel(this);
    _vantilePresetsLabel = new QLabel(Localized("Vantile preset:"), this);
    // Left empty here, since its items depend on the presets found; loadPreferences fills it.
    _vantilePresetsPopUpButton = new QComboBox(this);
    _stitchMultiPartDownloadsWithVantileButton = new QCheckBox(Localized("Stitch multi-part downloads with Vantile"), this);
    _addsToiTunesButton = new QCheckBox(Localized("Add finished files to the media library as"), this);
    _iTunesMediaKindPopUpButton = popUp(PostprocessingChoices::mediaKindTitles(), this);

    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(_postprocessingPopUpButton, 1);
    optionRow->addWidget(_editCustomPostprocessingScriptSourceButton);
    auto* mediaRow = new QHBoxLayout;
    mediaRow->addWidget(_addsToiTunesButton);
    mediaRow->addWidget(_iTunesMediaKindPopUpButton);
    mediaRow->addStretch(1);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(Localized("After downloading:"), optionRow);
    form->addRow(Localized("Audio format:"), _audioFormatPreferencePopUpButton);
    form->addRow(_vantilePresetsLabel, _vantilePresetsPopUpButton);
    form->addRow(Localized("Vantile:"), _vantileInstalledLabel);
    form->addRow(QString(), _stitchMultiPartDownloadsWithVantileButton);
    form->addRow(QString(), mediaRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    // Wrapped notes would otherwise squeeze the pane to their narrowest.
    setMinimumWidth(600);

    // The signals activated and clicked come from the user's actions, not from setCurrentIndex or
    // setChecked. That lets loadPreferences and the slots set the controls without storing
    // anything again.
    connect(_postprocessingPopUpButton, &QComboBox::activated, this, &ZRPostprocessingPreferencesViewController::postprocessingChanged);
    connect(_audioFormatPreferencePopUpButton, &QComboBox::activated, this,
        &ZRPostprocessingPreferencesViewController::audioFormatPreferenceDidChange);
    connect(_vantilePresetsPopUpButton, &QComboBox::activated, this, &ZRPostprocessingPreferencesViewController::vantilePresetDidChange);
    connect(_stitchMultiPartDownloadsWithVantileButton, &QCheckBox::clicked, this,
        &ZRPostprocessingPreferencesViewController::toggleSendMultiPartDownloadsToVantile);
    connect(_addsToiTunesButton, &QCheckBox::clicked, this, &ZRPostprocessingPreferencesViewController::toggleAddsToiTunes);
    connect(_iTunesMediaKindPopUpButton, &QComboBox::activated, this, &ZRPostprocessingPreferencesViewController::iTunesMediaKindChanged);
    connect(_editCustomPostprocessingScriptSourceButton, &QPushButton::clicked, this,
        &ZRPostprocessingPreferencesViewController::editCustomPostprocessingShellScript);
    // Keeps the menu in step when the option is changed elsewhere. Setting the index sends no
    // activated signal, so the new value does not go through postprocessingChanged a second time.
    ZRNotificationCenter::defaultCenter().addObserver(this, E::postprocessingOptionsDidChangeNotification, [this](const ZRNotification&) {
        _postprocessingPopUpButton->setCurrentIndex(int(E::postprocessingPreference.get()));
    });
}

ZRPostprocessingPreferencesViewController::~ZRPostprocessingPreferencesViewController() = default;

QString ZRPostprocessingPreferencesViewController::paneName() const { return Localized("Postprocessing"); }

QIcon ZRPostprocessingPreferencesViewController::paneIcon() const { return PostprocessingChoices::paneIcon(); }

void ZRPostprocessingPreferencesViewController::loadPreferences()
{
    _addsToiTunesButton->setChecked(E::addsFileToiTunesWhenDone.get());
    // The stored kind is a plain number and may lie outside the menu, so it is clamped: with three
    // items, a stored 7 selects item 2 and a stored -1 selects item 0.
    _iTunesMediaKindPopUpButton->setCurrentIndex(qBound(0, E::iTunesMediaKind.get(), _iTunesMediaKindPopUpButton->count() - 1));
    _iTunesMediaKindPopUpButton->setEnabled(E::addsFileToiTunesWhenDone.get());
    _postprocessingPopUpButton->setCurrentIndex(int(E::postprocessingPreference.get()));
    // The result is kept for the end of this method, where it decides whether to warn.
    const bool hasPresets = populatePopUpButtonWithVantilePresets(_vantilePresetsPopUpButton, E::vantilePreset.get());
    updateVantilePresetsVisibility();

    // Without the program the stitching box is greyed out but still shows the stored setting,
    // which is not changed by loading.
    const bool installed = ZRVantileIntegration::shared().isAvailable();
    _vantileInstalledLabel->setText(installed ? Localized("Vantile is installed.") : Localized("Vantile is not installed."));
    _stitchMultiPartDownloadsWithVantileButton->setEnabled(installed);
    _stitchMultiPartDownloadsWithVantileButton->setChecked(E::stitchMultiPartDownloadsWithVantile.get());
    _audioFormatPreferencePopUpButton->setCurrentIndex(int(E::audioFormatPreference.get()));
    // The warning is for a program that is installed but has no presets. When it is not installed,
    // the label already says so.
    if (installed && !hasPresets)
        warnAboutMissingPresets();
}

// Rebuilds the menu from nothing on each call, so it can be called again on a filled box. Item 0
// is the heading, item 1 the separator, and the presets start at item 2.
bool ZRPostprocessingPreferencesViewController::populatePopUpButtonWithVantilePresets(QComboBox* popUp, const std::optional<QString>& selectedPreset)
{
    // Clearing and filling change the current item several times; listeners of the box hear none
    // of it until this goes out of scope on return.
    const QSignalBlocker blocker(popUp);
    popUp->clear();
    popUp->addItem(Localized("Presets"));
    // The first item added to an empty box becomes current, so the heading is shown until a preset
    // is selected, but being disabled it cannot be picked.
    setItemEnabled(popUp, 0, false);
    popUp->insertSeparator(1);
    const QList<PostprocessingChoices::Preset> presets = PostprocessingChoices::presets();
    // The path travels as item data, and vantilePresetDidChange reads it back from there.
    for (const PostprocessingChoices::Preset& preset : presets)
        popUp->addItem(preset.title, preset.path);
    // A preset's place in the list is shifted by the two frame items: preset 1 is item 3. A
    // negative result means no match and leaves the heading showing.
    if (const int selected = PostprocessingChoices::indexOfPreset(presets, selectedPreset); selected >= 0)
        popUp->setCurrentIndex(presetMenuFrame + selected);
    // With no preset the count is 2 and the answer is false; a single preset makes it 3.
    return popUp->count() > presetMenuFrame;
}

void ZRPostprocessingPreferencesViewController::postprocessingChanged(int index)
{
    const Option option = Option(index);
    // By now the menu already shows the new item. When the choice is refused, the index is set
    // back to the stored option, and the visibility needs no update because that option still
    // holds.
    if (!PostprocessingChoices::chooseOption(option)) {
        ZRAlertPresenter::shared().present(PostprocessingChoices::noPresetsAlert(), window(), [](const ZRAlertResult&) {});
        _postprocessingPopUpButton->setCurrentIndex(int(E::postprocessingPreference.get()));
        return;
    }
    // Reads the stored option, so it has to come after chooseOption.
    updateVantilePresetsVisibility();
}

void ZRPostprocessingPreferencesViewController::audioFormatPreferenceDidChange(int index)
{
    PostprocessingChoices::chooseAudioFormat(AudioFormatPreference(index));
}

void ZRPostprocessingPreferencesViewController::vantilePresetDidChange(int index)
{
    // The disabled heading and the separator cannot be activated, so the index is that of a preset
    // and its data is the preset's path.
    PostprocessingChoices::choosePreset(_vantilePresetsPopUpButton->itemData(index).toString());
}

void ZRPostprocessingPreferencesViewController::toggleSendMultiPartDownloadsToVantile()
{
    // The click has already flipped the box when this runs, so its state is the wanted new value.
    const bool on = _stitchMultiPartDownloadsWithVantileButton->checkState() == Qt::Checked;
    if (!PostprocessingChoices::chooseStitchMultiPartDownloads(on)) {
        // A refused choice leaves the box unticked. setChecked sends no clicked signal, so this
        // slot is not entered again.
        _stitchMultiPartDownloadsWithVantileButton->setChecked(false);
        ZRAlertPresenter::shared().present(PostprocessingChoices::noPresetsAlert(), window(), [](const ZRAlertResult&) {});
    }
}

void ZRPostprocessingPreferencesViewController::toggleAddsToiTunes()
{
    const bool on = _addsToiTunesButton->checkState() == Qt::Checked;
    PostprocessingChoices::chooseAddsToMediaLibrary(on);
    // The media kind matters only for files that are added to the library, so its menu is enabled
    // together with the tick, as in loadPreferences.
    _iTunesMediaKindPopUpButton->setEnabled(on);
}

void ZRPostprocessingPreferencesViewController::iTunesMediaKindChanged(int index)
{
    PostprocessingChoices::chooseMediaKind(index);
}

// The preset label and menu appear for Vantile, the script button for CustomScript, and any other
// option hides them all.
void ZRPostprocessingPreferencesViewController::updateVantilePresetsVisibility()
{
    const Option stored = E::postprocessingPreference.get();
    _vantilePresetsLabel->setVisible(stored == Option::Vantile);
    _vantilePresetsPopUpButton->setVisible(stored == Option::Vantile);
    _editCustomPostprocessingScriptSourceButton->setVisible(stored == Option::CustomScript);
}

void ZRPostprocessingPreferencesViewController::warnAboutMissingPresets()
{
    // Being stored, the flag limits this warning to once across launches, not once per showing of
    // the pane. It is static, so the lambda below can use it without capturing it.
    static const ZRPreference<bool> didWarn { "ZRDidWarnAboutNoVantilePresets", false };
    if (didWarn.get())
        return;
    // Starts from the alert used for refused choices and replaces just its message, as here the
    // user has not chosen anything yet.
    ZRAlert alert = PostprocessingChoices::noPresetsAlert();
    alert.messageText = Localized("There are no available Vantile presets.");
    ZRAlertPresenter::shared().present(alert, window(), [](const ZRAlertResult&) {});
    ZRPreferences::shared().perform([] { didWarn.set(true); });
}

ZRPostprocessingPreferencesViewController::CustomScriptEditorController* ZRPostprocessingPreferencesViewController::scriptEditor() const
{
    // Null before the editor is first opened and again after it has been closed, since the
    // QPointer clears itself when the dialog is deleted.
    return m_scriptEditor;
}

void ZRPostprocessingPreferencesViewController::editCustomPostprocessingShellScript()
{
    // At most one editor exists at a time; a second request brings the open one to the front
    // instead of making another.
    if (!m_scriptEditor) {
        m_scriptEditor = new CustomScriptEditorController(this);
        m_scriptEditor->setWindowFlag(Qt::Window);
        // Closing deletes the dialog, which empties m_scriptEditor, so the next request builds a
        // new editor.
        m_scriptEditor->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_scriptEditor->show();
    m_scriptEditor->raise();
}
