#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Updates settings pane; its controls come with the pane's own work.
class ZRUpdatesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Updates"); }
    QString standInSummary() const override { return Localized("This pane will hold how and how often Trovik checks for updates."); }
};
