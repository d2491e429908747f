#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The General settings pane; its controls come with the pane's own work.
class ZRGeneralPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("General"); }
    QString standInSummary() const override { return Localized("This pane will hold the preferred quality, sounds, sleep when done and resetting warnings."); }
};
