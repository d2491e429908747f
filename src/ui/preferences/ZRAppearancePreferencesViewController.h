#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Appearance settings pane; its controls come with the pane's own work.
class ZRAppearancePreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Appearance"); }
    QString standInSummary() const override { return Localized("This pane will hold the queue's sort order, the grid and thumbnails, and the tray icon."); }
};
