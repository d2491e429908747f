/*
 * Writes a single debug log line and returns, keeping no state.
 */
#include "ui/preferences/custom_integrations/CustomIntegrationsOnlineRegistry.h"

#include "ZRCore/ZRLog.h"

void CustomIntegrationsOnlineRegistry::initialize()
{
    ZRDebugLog::log(QStringLiteral("Online registry of custom integrations: nothing to reload"));
}
