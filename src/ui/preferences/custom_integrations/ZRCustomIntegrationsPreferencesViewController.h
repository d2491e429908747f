#pragma once

#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"

// The form for older systems.
class ZRCustomIntegrationsPreferencesViewController : public ZRCustomIntegrationsPreferencesBaseViewController {
    Q_OBJECT
public:
    using ZRCustomIntegrationsPreferencesBaseViewController::ZRCustomIntegrationsPreferencesBaseViewController;
};
