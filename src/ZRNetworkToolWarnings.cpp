/*
 * Warns the user about running programs that may interfere with downloads. Each detect method
 * returns early if its warning was already given, then searches the running process names with its
 * matcher and shows a modal alert for the first hit. The flag is set only after an alert was
 * shown, so a run without a match leaves the check active for the next one.
 */
#include "ZRNetworkToolWarnings.h"

#include "Platform/RunningProcesses.h"
#include "ZRApplicationPreferences.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <algorithm>

namespace {
bool containsAny(const QString& name, std::initializer_list<const char*> fragments)
{
    return std::any_of(fragments.begin(), fragments.end(),
        [&](const char* fragment) { return name.contains(QLatin1String(fragment), Qt::CaseInsensitive); });
}

// Several matching processes still give one alert, for the first name in the list. The return
// value tells the caller whether to record the warning as given.
bool showForFirstMatch(bool (*matches)(const QString&), const QString& message, const QString& informative)
{
    const QStringList names = Platform::RunningProcesses::shared().names();
    const auto match = std::find_if(names.begin(), names.end(), matches);
    if (match == names.end())
        return false;
    ZRLog(QStringLiteral("Found interfering process ") + *match);
    ZRAlert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.addOKButton();
    ZRAlertPresenter::shared().runModal(alert);
    return true;
}
} // namespace

bool ZRNetworkToolWarnings::isAdLock(const QString& processName)
{
    return containsAny(processName, { "adlock" });
}

bool ZRNetworkToolWarnings::isNetworkMonitor(const QString& processName)
{
    // The second list overrides the first: "Little Snitch" matches, while "Micro Snitch" contains
    // "snitch" but is ruled out by "micro".
    return containsAny(processName, { "obdev", "snitch" }) && !containsAny(processName, { "launchbar", "micro", "com.macpaw" });
}

void ZRNetworkToolWarnings::detectAdLock()
{
    if (ZRApplicationPreferences::didInformAboutAdlock.get())
        return;
    const bool shown = showForFirstMatch(&isAdLock,
        Localized("Trovik has found that you are running AdLock. Please note that there have been numerous reports of AdLock "
                  "interfering with Trovik's ability to download content from YouTube. If you run into such issues, please stop "
                  "AdLock and try again."),
        Localized("This message will be shown only once."));
    // The flag is set after the modal alert has returned, so if the application ends while the
    // alert is open, the warning comes again next time.
    if (shown)
        ZRPreferences::shared().perform([] { ZRApplicationPreferences::didInformAboutAdlock.set(true); });
}

void ZRNetworkToolWarnings::detectNetworkMonitor()
{
    if (ZREnginePreferences::informedAboutLittleSnitchAndHandsOff.get())
        return;
    const bool shown = showForFirstMatch(&isNetworkMonitor,
        Localized("Trovik has detected that you may be running Little Snitch - while running it is totally fine, please make sure "
                  "that you haven't denied Internet access to Trovik."),
        Localized("If you deny all Internet access to Trovik, it won't work properly since downloading anything requires Internet "
                  "access. This message will be shown only once."));
    if (shown) {
        ZREnginePreferences::informedAboutLittleSnitchAndHandsOff.set(true);
        ZRPreferences::shared().synchronize();
    }
}
