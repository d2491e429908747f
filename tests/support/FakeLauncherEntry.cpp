/*
 * Turns each progress or count update into an optional that is empty while hidden, stores it as
 * current and appends it to a log, repeats included.
 */
#include "FakeLauncherEntry.h"

bool FakeLauncherEntry::setProgress(double value, bool visible)
{
    progress = visible ? std::optional(value) : std::nullopt;
    progressChanges.append(progress);
    return true;
}

bool FakeLauncherEntry::setCount(qint64 value, bool visible)
{
    count = visible ? std::optional(value) : std::nullopt;
    countChanges.append(count);
    return true;
}

FakeLauncherEntry* FakeLauncherEntry::install()
{
    auto fake = std::make_unique<FakeLauncherEntry>();
    FakeLauncherEntry* installed = fake.get();
    Platform::LauncherEntry::setShared(std::move(fake));
    return installed;
}
