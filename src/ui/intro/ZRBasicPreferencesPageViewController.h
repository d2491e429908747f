#pragma once

#include "ZRIntroPageViewController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

// The assistant's page of basic download settings; every control writes its setting at once.
// Opening it turns the automatic update check and download on.
class ZRBasicPreferencesPageViewController : public ZRIntroPageViewController {
    Q_OBJECT
public:
    explicit ZRBasicPreferencesPageViewController(QWidget* parent = nullptr);

    QCheckBox* _automaticallyStartsDownloadsButton = nullptr;
    QCheckBox* _downloadsSubtitlesButton = nullptr;
    QCheckBox* _forceMP4FormatButton = nullptr;
    QSpinBox* _maxNumberOfConcurrentDownloadsTextField = nullptr;
    QComboBox* _qualityPreferencePopUpButton = nullptr;
    QComboBox* _postprocessingPopUpButton = nullptr;
    QLabel* _vantilePresetsLabel = nullptr;
    QComboBox* _vantilePresetsPopUpButton = nullptr;
    QPushButton* _learnAboutVantileButton = nullptr;
    QLabel* _vantileInstalledImageView = nullptr;
    QLabel* _vantileInstalledLabel = nullptr;
    QCheckBox* _automaticallyDownloadAndInstallUpdatesButton = nullptr;

    void postprocessingChanged(int index);
    void qualityPreferenceChanged(int index);

private:
    void loadPreferences();
    void updateVantilePresetsVisibility();
};
