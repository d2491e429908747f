#pragma once

#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"

// The form for newer systems.
class CustomIntegrationsPreferencesController : public ZRCustomIntegrationsPreferencesBaseViewController {
    Q_OBJECT
public:
    using ZRCustomIntegrationsPreferencesBaseViewController::ZRCustomIntegrationsPreferencesBaseViewController;
};
