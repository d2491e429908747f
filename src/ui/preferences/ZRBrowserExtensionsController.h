#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Browser Extensions settings pane; its controls come with the pane's own work.
class ZRBrowserExtensionsController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Browser Extensions"); }
    QString standInSummary() const override { return Localized("This pane will hold the browser extensions for the browsers on this computer."); }
};
