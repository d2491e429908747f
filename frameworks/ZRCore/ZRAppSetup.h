#pragma once

#include <QString>
#include <memory>

class ZRBasicApplicationStateProvider;

// Build flags and the application's identity.
class ZRAppSetup {
public:
    static QString applicationIdentifier(); // "com.maroveld.trovik"
    static bool isRunningInDebugMode();
    static bool isBetaBuild();
    static QString buildType(); // "debug", "beta" or "release"

    // Tests and tools flip the build flags; the application never does.
    static void setDebugMode(bool debug);
    static void setBetaBuild(bool beta);

    static ZRBasicApplicationStateProvider* stateProvider();
    static void setStateProvider(std::unique_ptr<ZRBasicApplicationStateProvider> provider);
};
