/*
 * Binds the launcher entry interface to its D-Bus implementation, which is created on the first
 * shared() call unless setShared() installed another.
 */
#include "Platform/LauncherEntry.h"

#include "Platform/DBusLauncherEntry.h"
#include "Platform/SharedInstance.h"

namespace Platform {

using SharedLauncherEntry = SharedInstance<LauncherEntry, DBusLauncherEntry>;

LauncherEntry& LauncherEntry::shared() { return SharedLauncherEntry::get(); }
void LauncherEntry::setShared(std::unique_ptr<LauncherEntry> implementation)
{
    SharedLauncherEntry::set(std::move(implementation));
}

} // namespace Platform
