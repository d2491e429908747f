#pragma once

#include <QLoggingCategory>

// Everything the platform layer logs goes through this category.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
