#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Advanced settings pane; its controls come with the pane's own work.
class ZRAdvancedPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Advanced"); }
    QString standInSummary() const override { return Localized("This pane will hold connections per download, concurrent downloads, the speed limit and other advanced options."); }
};
