#include "ZRAppDelegate.h"

// Start-up hooks whose work belongs to other concerns of the delegate (menus, notifications, the
// suppressed-actions log). Each moves to that concern's own file when it lands.

void ZRAppDelegate::setupUserNotifications() {}

void ZRAppDelegate::setupUIFeedbackProvider() {}
