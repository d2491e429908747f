/*
 * Keeps the registered handler in one process-wide pointer, overwritten by each registration.
 */
#include "ZRCoreUI/ZRURLHandler.h"

namespace {
ZRURLHandler* registeredHandler = nullptr;
} // namespace

ZRURLHandler* ZRURLHandler::registered() { return registeredHandler; }

void ZRURLHandler::setRegistered(ZRURLHandler* handler) { registeredHandler = handler; }
