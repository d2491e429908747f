#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Experimental settings pane; its controls come with the pane's own work.
class ZRExperimentalFeaturesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Experimental"); }
    QString standInSummary() const override { return Localized("This pane will hold features that are still being tried out."); }
};
