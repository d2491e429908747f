#include "ZRAppDelegate.h"

// Start-up hooks whose work belongs to other concerns of the delegate (menus, the suppressed-actions
// log). Each moves to that concern's own file when it lands.

void ZRAppDelegate::setupUIFeedbackProvider() {}
