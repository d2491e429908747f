/*
 * Forwards the process-wide workspace accessors to a SharedInstance slot typed with the interface
 * and its desktop implementation.
 */
#include "Platform/Workspace.h"

#include "Platform/DesktopWorkspace.h"
#include "Platform/SharedInstance.h"

namespace Platform {

using SharedWorkspace = SharedInstance<Workspace, DesktopWorkspace>;

Workspace& Workspace::shared() { return SharedWorkspace::get(); }
void Workspace::setShared(std::unique_ptr<Workspace> implementation) { SharedWorkspace::set(std::move(implementation)); }

} // namespace Platform
