/*
 * Gives the process one notification service to share: reading and replacing it both go through
 * the same holder type, which names the D-Bus implementation.
 */
#include "Platform/DesktopNotifications.h"

#include "Platform/DBusDesktopNotifications.h"
#include "Platform/SharedInstance.h"

namespace Platform {

using SharedNotifications = SharedInstance<DesktopNotifications, DBusDesktopNotifications>;

DesktopNotifications& DesktopNotifications::shared() { return SharedNotifications::get(); }
void DesktopNotifications::setShared(std::unique_ptr<DesktopNotifications> implementation)
{
    SharedNotifications::set(std::move(implementation));
}

} // namespace Platform
