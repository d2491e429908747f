#include "ui/intro/ZRIntroWindowController.h"

#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLog.h"

#include <QCoreApplication>

bool ZRIntroWindowController::isDue()
{
    return !ZRApplicationPreferences::trovik4FirstLaunch.get()
        || QCoreApplication::arguments().contains(QStringLiteral("--debug-intro"));
}

void ZRIntroWindowController::presentIfNecessary()
{
    // The assistant's pages are not there yet, so nothing is shown and nothing is marked as seen.
    if (isDue())
        ZRDebugLog::log(QStringLiteral("First-launch assistant due"));
}
