#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

class QCheckBox;
class QRadioButton;
class ZRSubtitleLanguageList;

// The Subtitles and Audio settings pane. The check boxes and the mode buttons write their settings
// at once; the two title lists with which the engine picks subtitle and audio tracks by themselves
// are stored when the settings window asks the pane to save.
class ZRSubtitlesPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit ZRSubtitlesPreferencesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return QStringLiteral("ZRSubtitlesPreferencesViewController"); }
    void loadPreferences() override;
    void savePreferences() override;
    // Each time the pane is shown the subtitle list is read again; unsaved edits of it are dropped.
    void viewWillAppear();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void toggleDownloadSubtitles();
    void toggleSubtitleDownloadMode(QRadioButton* sender);
    void updateSubtitlesOnlyEnabled();

    QCheckBox* _downloadsSubtitlesButton = nullptr;
    QCheckBox* _downloadsSubtitlesOnlyButton = nullptr;
    QCheckBox* _keepSubtitlesFormatButton = nullptr;
    ZRSubtitleLanguageList* _audioTitlesTableView = nullptr;
    QRadioButton* _singleModeButton = nullptr;
    QRadioButton* _multipleModeButton = nullptr;
    ZRSubtitleLanguageList* _subtitleTitlesTableView = nullptr;
};
