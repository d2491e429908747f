#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <QPointer>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The Postprocessing settings pane (classic form): what happens to a finished download, the
// preferred audio format, the conversion program's preset and the custom script's editor.
// Every control writes its setting as soon as it changes.
class ZRPostprocessingPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    class CustomScriptEditorController;

    explicit ZRPostprocessingPreferencesViewController(QWidget* parent = nullptr);
    ~ZRPostprocessingPreferencesViewController() override;

    QString paneName() const override;
    QIcon paneIcon() const override;
    void loadPreferences() override;

    // Fills `popUp` with the conversion program's presets under a heading; the item of
    // `selectedPreset` (a preset file) is selected. False when there is no preset.
    static bool populatePopUpButtonWithVantilePresets(QComboBox* popUp, const std::optional<QString>& selectedPreset);

    CustomScriptEditorController* scriptEditor() const;
    void editCustomPostprocessingShellScript();

private:
    void postprocessingChanged(int index);
    void audioFormatPreferenceDidChange(int index);
    void vantilePresetDidChange(int index);
    void toggleSendMultiPartDownloadsToVantile();
    void toggleAddsToiTunes();
    void iTunesMediaKindChanged(int index);
    void updateVantilePresetsVisibility();
    void warnAboutMissingPresets();

    QCheckBox* _addsToiTunesButton = nullptr;
    QComboBox* _iTunesMediaKindPopUpButton = nullptr;
    QPushButton* _editCustomPostprocessingScriptSourceButton = nullptr;
    QComboBox* _audioFormatPreferencePopUpButton = nullptr;
    QComboBox* _postprocessingPopUpButton = nullptr;
    QLabel* _vantilePresetsLabel = nullptr;
    QComboBox* _vantilePresetsPopUpButton = nullptr;
    QLabel* _vantileInstalledLabel = nullptr;
    QCheckBox* _stitchMultiPartDownloadsWithVantileButton = nullptr;
    QPointer<CustomScriptEditorController> m_scriptEditor;
};
