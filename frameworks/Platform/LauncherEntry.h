#pragma once

#include <QtGlobal>
#include <memory>

namespace Platform {

// The application's entry in the desktop's launcher or task bar: a progress bar
// and a count badge drawn over its icon.
class LauncherEntry {
public:
    virtual ~LauncherEntry() = default;

    // progress runs from 0 to 1; values outside (or NaN) are clamped. False when nothing could be told.
    virtual bool setProgress(double progress, bool visible) = 0;
    virtual bool setCount(qint64 count, bool visible) = 0;

    static LauncherEntry& shared();
    static void setShared(std::unique_ptr<LauncherEntry> implementation);
};

} // namespace Platform
