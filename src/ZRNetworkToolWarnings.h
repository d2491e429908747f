#pragma once

#include <QString>

// One-time warnings about programs that are known to get in the way of downloads, looked up
// among the names of the running processes. Each warning is remembered only once it was shown.
class ZRNetworkToolWarnings {
public:
    // Process-name rules; every comparison ignores case.
    static bool isAdLock(const QString& processName);
    static bool isNetworkMonitor(const QString& processName);

    // Each shows its alert application-modally for the first match and stores that it did.
    static void detectAdLock();
    static void detectNetworkMonitor();
};
