#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The History settings pane; its controls come with the pane's own work.
class ZRHistoryPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("History"); }
    QString standInSummary() const override { return Localized("This pane will hold how long the history of downloads is kept."); }
};
