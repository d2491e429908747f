#pragma once

#include <functional>

// Whether the application has its taskbar presence (regular) or lives in the tray only (accessory).
// Settings panes change it here; the application delegate installs what a change does.
class ZRActivationPolicy {
public:
    using Handler = std::function<void(bool regular)>;
    static void setHandler(Handler handler);
    static void set(bool regular);
};
