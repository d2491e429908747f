#pragma once

#include "ZRCoreUI/ZRPreferencePaneViewController.h"

class QCheckBox;
class QComboBox;

// The Appearance settings pane: the queue's sort order and direction, grid and thumbnails, the tray
// icon and the taskbar presence (never both hidden), and the solidarity flag. Every control writes
// its setting at once and tells the queue views, the tray icon or the window icon.
class ZRAppearancePreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    explicit ZRAppearancePreferencesViewController(QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return QStringLiteral("ZRAppearancePreferencesViewController"); }
    void loadPreferences() override;

private:
    void queueSortingDidChange(int index);
    void queueSortingDirectionDidChange(int index);
    void toggleDisableGrid();
    void toggleDisableThumbnails();
    void toggleShowTrovikInMenuBar();
    void toggleShowIconInDock();
    void toggleShowSolidarityWithUkraine();

    QComboBox* _queueSortingPopUpButton = nullptr;
    QComboBox* _queueSortingDirectionPopUpButton = nullptr;
    QCheckBox* _disableGridButton = nullptr;
    QCheckBox* _disableThumbnailsButton = nullptr;
    QCheckBox* _showTrovikInMenuBarButton = nullptr;
    QCheckBox* _showIconInDockButton = nullptr;
    QCheckBox* _showSolidarityWithUkraineButton = nullptr;
};
