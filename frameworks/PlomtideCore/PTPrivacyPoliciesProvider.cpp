/*
 * Keeps one process-wide list in a function-local static, built on first use; readers get a copy,
 * not the stored list.
 */
#include "PlomtideCore/PTPrivacyPoliciesProvider.h"

namespace {
QList<PTPrivacyPolicyRule>& storedRules()
{
    static QList<PTPrivacyPolicyRule> rules { PTPrivacyPolicyRule::analyticsRule() };
    return rules;
}
} // namespace

QList<PTPrivacyPolicyRule> PTPrivacyPoliciesProvider::privacyPolicies() { return storedRules(); }

void PTPrivacyPoliciesProvider::setPrivacyPolicies(QList<PTPrivacyPolicyRule> rules) { storedRules() = std::move(rules); }
