/*
 * Passes setup and display of the suppressed-actions log to the shared panel controller.
 */
#include "ZRAppDelegate.h"

#include "ui/util/SuppressedActionsPanelController.h"

void ZRAppDelegate::setupUIFeedbackProvider() { SuppressedActionsPanelController::shared().setUp(); }

void ZRAppDelegate::showSuppressedActionsLog() { SuppressedActionsPanelController::shared().show(); }
