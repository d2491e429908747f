#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Search Engines settings pane; its controls come with the pane's own work.
class ZRSearchEnginesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Search Engines"); }
    QString standInSummary() const override { return Localized("This pane will hold the search engines that link search uses."); }
};
