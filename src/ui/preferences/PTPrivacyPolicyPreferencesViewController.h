#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Privacy settings pane; its controls come with the pane's own work.
class PTPrivacyPolicyPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Privacy"); }
    QString standInSummary() const override { return Localized("This pane will hold the privacy policies and the choice to send anonymous statistics."); }
};
