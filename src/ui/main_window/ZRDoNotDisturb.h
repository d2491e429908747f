#pragma once

#include <QTime>
#include <functional>
#include <optional>

class ZRPreferences;

// Whether alert sounds stay silent: the desktop's own switch where it has one, else the
// "doNotDisturb" flag and the "dndStart"/"dndEnd" window (minutes after midnight).
class ZRDoNotDisturb {
public:
    // True when the desktop hides notification banners; none when it has no such setting.
    using DesktopSetting = std::function<std::optional<bool>()>;

    static bool isEnabled(const ZRPreferences& store, const QTime& now, const DesktopSetting& desktop);
    static bool isEnabled();

    // GNOME's "show-banners" read with gsettings; none without GNOME.
    static std::optional<bool> gnomeBannersHidden();
    static void setDesktopSetting(DesktopSetting setting);
};
