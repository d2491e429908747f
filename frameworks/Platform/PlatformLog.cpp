/*
 * Defines the log category that filter rules address as trovik.platform.
 */
#include "Platform/PlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "trovik.platform")
