/*
 * Makes logind the default behind PowerManagement::shared(), constructed on first use with the
 * system bus unless setShared() has installed another implementation.
 */
#include "Platform/PowerManagement.h"

#include "Platform/LogindPowerManagement.h"
#include "Platform/SharedInstance.h"

namespace Platform {

using SharedPowerManagement = SharedInstance<PowerManagement, LogindPowerManagement>;

PowerManagement& PowerManagement::shared() { return SharedPowerManagement::get(); }
void PowerManagement::setShared(std::unique_ptr<PowerManagement> implementation)
{
    SharedPowerManagement::set(std::move(implementation));
}

} // namespace Platform
