#pragma once

#include "PlomtideCore/PTPrivacyPolicyRule.h"

#include <QList>

// The rules the privacy settings pane shows; the application replaces the list at launch.
class PTPrivacyPoliciesProvider {
public:
    // The analytics rule alone until replaced.
    static QList<PTPrivacyPolicyRule> privacyPolicies();
    static void setPrivacyPolicies(QList<PTPrivacyPolicyRule> rules);
};
