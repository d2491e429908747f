#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class AdultSiteLock;

// The Advanced settings pane: how downloads are made and finished, and a custom FFmpeg.
// Every control writes its setting at once; the pane supports the settings window's reset.
class ZRAdvancedPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit ZRAdvancedPreferencesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return QStringLiteral("ZRAdvancedPreferencesViewController"); }
    void loadPreferences() override;
    bool supportsReset() const override { return true; }
    void resetPreferences() override;

    // Why `path` cannot be the custom FFmpeg, or nothing when it can: a file named exactly "ffmpeg",
    // an executable regular file owned by the user or by root that no one else may write.
    static std::optional<QString> ffmpegRefusal(const QString& path);
    // Stores `path` when it passes, else shows why and keeps the previous one.
    void chooseFFmpeg(const QString& path);

private:
    void selectFFmpeg();
    void resetFFmpeg();
    void forcedPostprocessingDidChange(int index);

    QCheckBox* _automatedModeButton = nullptr;
    QCheckBox* _chunkedDownloadsEnabledButton = nullptr;
    QCheckBox* _useNativeHLSDownloadEngineButton = nullptr;
    QCheckBox* _useTSContainerForLiveStreamsButton = nullptr;
    QCheckBox* _interruptLiveStreamsOnLowDiskSpaceButton = nullptr;
    QCheckBox* _keepFilesOfFailedDownloadsButton = nullptr;
    QComboBox* _forcedPostprocessingPopUpButton = nullptr;
    QLineEdit* _customFFmpegToolPathControl = nullptr;
    QCheckBox* _disableAdultSitesButton = nullptr;
    QLabel* _adultSitesLockNote = nullptr;
    AdultSiteLock* m_adultSiteLock = nullptr;
};
