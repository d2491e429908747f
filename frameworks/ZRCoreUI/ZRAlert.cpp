/*
 * Appends localized button titles; the order of calls decides which response each button gives.
 */
#include "ZRCoreUI/ZRAlert.h"

#include "ZRCore/ZRLocalization.h"

void ZRAlert::addOKButton() { buttons.append(Localized("OK")); }

void ZRAlert::addCancelButton() { buttons.append(Localized("Cancel")); }
