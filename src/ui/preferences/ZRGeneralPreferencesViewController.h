#pragma once

#include "SoundName.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QWidget;

// The General settings pane: queue behaviour, quality, MP4, concurrency, the speed limit and
// what happens when the queue is done. Every control writes its setting as soon as it changes;
// the engine follows the store, so running downloads pick up new limits at once.
class ZRGeneralPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    class SoundSettingsView;

    explicit ZRGeneralPreferencesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return QStringLiteral("ZRGeneralPreferencesViewController"); }
    void loadPreferences() override;

    SoundSettingsView* soundSettings() const { return m_soundSettings; }
    void showSoundSettings();
    void resetWarnings();
    // Opens the website-data manager of the built-in browser on this pane's window.
    void clearCookies();

private:
    void updateQualitySelectionPreference();
    void qualityPreferenceChanged(int index);
    void customSizeDidChange();
    void maximumNumberOfConnectionsPerDownloadDidChange();
    void togglePerDownloadThrottle();
    void perDownloadThrottleDidChange();
    void togglePlaySound();

    QCheckBox* _automaticallyRemoveFinishedDownloadsButton = nullptr;
    QCheckBox* _automaticallyStartsDownloadsButton = nullptr;
    QSpinBox* _customHeightRestrictionsTextField = nullptr;
    QWidget* _customSizeRestrictionsView = nullptr;
    QSpinBox* _customWidthRestrictionsTextField = nullptr;
    QCheckBox* _forceMP4FormatButton = nullptr;
    QSpinBox* _maxNumberOfConcurrentDownloadsTextField = nullptr;
    QSpinBox* _maximumNumberOfConnectionsPerDownloadTextField = nullptr;
    QCheckBox* _perDownloadThrottleButton = nullptr;
    QSpinBox* _perDownloadThrottleTextField = nullptr;
    QCheckBox* _postNotificationButton = nullptr;
    QCheckBox* _playSoundButton = nullptr;
    QCheckBox* _preferMP4DownloadsButton = nullptr;
    QCheckBox* _putComputerToSleepButton = nullptr;
    QCheckBox* _quitWhenDoneButton = nullptr;
    QComboBox* _qualityPreferencePopUpButton = nullptr;
    QPushButton* _soundSettingsButton = nullptr;
    bool _innerInit = false;
    QPointer<SoundSettingsView> m_soundSettings;
};

// The popover that picks and previews the success and the failure sound.
class ZRGeneralPreferencesViewController::SoundSettingsView : public QFrame {
    Q_OBJECT
public:
    explicit SoundSettingsView(QWidget* parent = nullptr);

    // Sounds of the desktop's sound themes, WAV files (by content type) under each "<data dir>/sounds"
    // folder and its "<theme>/stereo" folders, sorted by label; a name is listed once, from the first
    // folder that has it, as the player finds it.
    static QList<SoundName> systemSoundNames(const QStringList& dataDirectories);
    static QList<SoundName> systemSoundNames();
    static QList<SoundName> successfulSoundNames();
    static QList<SoundName> failureSoundNames();

    QComboBox* successPicker() const { return m_success; }
    QComboBox* failurePicker() const { return m_failure; }
    void previewSuccessfulSound();
    void previewFailureSound();

private:
    QComboBox* picker(const QList<SoundName>& fixed, const SoundName& selected, bool success);

    QList<SoundName> _cachedSystemSoundNames;
    QComboBox* m_success = nullptr;
    QComboBox* m_failure = nullptr;
};
