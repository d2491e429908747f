#pragma once

#include "ZRCore/ZRPreference.h"

#include <QString>
#include <functional>

// The launch-time queue check: with Alt held at launch, or after repeated crashes, offers to
// empty the saved queue before the engine restores it. Runs once, from the delegate's initialiser.
class ZRMainWindow;

class ZRLaunchQueueResetter {
public:
    // Where crash reports go; named in the crash alert.
    static inline const ZRPreference<QString> supportEmailAddress { "ZRSupportEmailAddress", QStringLiteral("support@maroveld.com") };
    static constexpr int crashesBeforeOffer = 3;
    static constexpr double deactivationDelay = 3.0;
    static constexpr double reactivationDelay = 1.0;

    // The delegate's main window, once it is loaded; null before and after.
    using MainWindowAccess = std::function<ZRMainWindow*()>;

    // What the check reaches outside itself; the defaults are the real ones.
    struct Environment {
        std::function<bool()> isOptionKeyDown;
        std::function<void()> restorePreviousSessionOrResetQueue;
        std::function<void(double seconds, std::function<void()> work)> after;
        std::function<void()> deactivateApplication;
        std::function<void()> bringMainWindowToFront;

        static Environment standard(MainWindowAccess mainWindow);
    };

    static void checkForOptionKeyHeldDownOrPreviousCrash(MainWindowAccess mainWindow);
    static void checkForOptionKeyHeldDownOrPreviousCrash(const Environment& environment);
};
