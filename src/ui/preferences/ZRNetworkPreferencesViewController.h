#pragma once

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

// The Proxy Server settings pane; its controls come with the pane's own work.
class ZRNetworkPreferencesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using ZRPreferencePaneViewController::ZRPreferencePaneViewController;
    QString paneName() const override { return Localized("Proxy Server"); }
    QString standInSummary() const override { return Localized("This pane will hold the proxy server that every connection of Trovik goes through."); }
};
