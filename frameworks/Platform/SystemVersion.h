#pragma once

#include <QVersionNumber>

namespace Platform {

// The system version that version-gated looks and panes test against. It is 26.0
// unless TROVIK_SYSTEM_VERSION (e.g. "14.2") says otherwise, so both forms can run.
class SystemVersion {
public:
    static QVersionNumber current();
    static bool isAtLeast(int major, int minor = 0);

    static QVersionNumber defaultVersion() { return QVersionNumber(26, 0); }
};

} // namespace Platform
