/*
 * Keeps the build flags and the state provider in one process-wide object, created on first use;
 * the environment is read at that moment and not again.
 */
#include "ZRCore/ZRAppSetup.h"

#include "ZRCore/ZRApplicationStateProvider.h"

namespace {
struct SetupState {
#ifdef QT_DEBUG
    bool debug = true;
#else
    // Only the presence of the variable counts, so a value of "0" also turns the flag on.
    bool debug = qEnvironmentVariableIsSet("TROVIK_DEBUG_BUILD");
#endif
    bool beta = qEnvironmentVariableIsSet("TROVIK_BETA_BUILD");
    std::unique_ptr<ZRBasicApplicationStateProvider> provider = std::make_unique<ZRBasicApplicationStateProvider>();
};

SetupState& state()
{
    static SetupState setup;
    return setup;
}
} // namespace

QString ZRAppSetup::applicationIdentifier() { return QStringLiteral("com.maroveld.trovik"); }
bool ZRAppSetup::isRunningInDebugMode() { return state().debug; }
bool ZRAppSetup::isBetaBuild() { return state().beta; }

QString ZRAppSetup::buildType()
{
    // Debug takes precedence when both flags are set.
    if (isRunningInDebugMode())
        return QStringLiteral("debug");
    return isBetaBuild() ? QStringLiteral("beta") : QStringLiteral("release");
}

void ZRAppSetup::setDebugMode(bool debug) { state().debug = debug; }
void ZRAppSetup::setBetaBuild(bool beta) { state().beta = beta; }

ZRBasicApplicationStateProvider* ZRAppSetup::stateProvider() { return state().provider.get(); }

void ZRAppSetup::setStateProvider(std::unique_ptr<ZRBasicApplicationStateProvider> provider)
{
    // The previous provider is destroyed here, so pointers obtained earlier from stateProvider
    // become invalid.
    state().provider = std::move(provider);
}
