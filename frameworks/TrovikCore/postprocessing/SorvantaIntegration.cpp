/*
 * Tells whether "sorvanta" can be found, by asking ZRDesktopApplication::locate() anew on each
 * call and caching nothing.
 */
#include "TrovikCore/postprocessing/SorvantaIntegration.h"

#include "TrovikCore/postprocessing/ZRDesktopApplication.h"

SorvantaIntegration& SorvantaIntegration::shared()
{
    static SorvantaIntegration integration;
    return integration;
}

bool SorvantaIntegration::isInstalled() const
{
    return ZRDesktopApplication::locate(QStringLiteral("sorvanta"), QStringLiteral("sorvanta")).has_value();
}
