#pragma once

#include <QString>

// Notifications posted on ZRNotificationCenter::defaultCenter() by the interface library.
struct PTNotificationNames {
    // The light/dark look or the accent changed; views redraw their custom colours.
    static inline const QString AppearanceSettingsDidChange = QStringLiteral("AppearanceSettingsDidChange");
};
