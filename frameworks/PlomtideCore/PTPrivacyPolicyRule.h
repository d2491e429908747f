#pragma once

#include <QString>
#include <functional>

// One switch of the privacy settings: what it controls, why, and where its value lives.
struct PTPrivacyPolicyRule {
    QString title;
    QString explanation;
    std::function<bool()> isEnabled;
    std::function<void(bool)> setEnabled;
    // Whether the first-launch assistant asks about this rule too.
    bool showsInIntro = true;

    // The local usage-statistics switch of PTAnalytics.
    static PTPrivacyPolicyRule analyticsRule();
};
