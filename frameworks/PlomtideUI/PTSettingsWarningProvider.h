#pragma once

#include "PlomtideUI/PTSettingsWarning.h"

#include <QList>
#include <QObject>

// Where the support dialog asks for the current settings warnings; the application delegate
// answers it (declare Q_INTERFACES(PTSettingsWarningProvider) in the implementing QObject).
class PTSettingsWarningProvider {
public:
    virtual ~PTSettingsWarningProvider() = default;
    virtual QList<PTSettingsWarning> potentiallyMisconfiguredSettings() const = 0;
};

#define PTSettingsWarningProvider_iid "com.maroveld.PTSettingsWarningProvider"
Q_DECLARE_INTERFACE(PTSettingsWarningProvider, PTSettingsWarningProvider_iid)
