#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Supported Sites settings pane; its controls come with the pane's own work.
class ZRSupportedSitesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Supported Sites"); }
    QString standInSummary() const override { return Localized("This pane will hold the list of supported sites and their per-site options."); }
};
