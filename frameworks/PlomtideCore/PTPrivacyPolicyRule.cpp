/*
 * Builds the usage-statistics rule with callbacks that read and write the analytics preference
 * directly, so the rule holds no copy that could go stale.
 */
#include "PlomtideCore/PTPrivacyPolicyRule.h"

#include "PlomtideCore/PTAnalytics.h"
#include "ZRCore/ZRLocalization.h"

PTPrivacyPolicyRule PTPrivacyPolicyRule::analyticsRule()
{
    // Values are positional and must follow the struct's declaration order.
    return {
        Localized("Collect Usage Statistics"),
        Localized("Trovik can keep a record of which features you use in a file on this computer. The record never leaves your computer unless you attach it to a support request yourself."),
        [] { return PTAnalytics::isEnabledPreference.get(); },
        [](bool enabled) { ZRPreferences::shared().perform([enabled] { PTAnalytics::isEnabledPreference.set(enabled); }); },
        true,
    };
}
