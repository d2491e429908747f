#pragma once

#include <functional>

// How the menus and the touch bar open the history window and the custom-integrations
// console: each window installs its opener when it comes up. An item whose window has no
// opener is disabled, and opening it does nothing.
class ZRWindowOpeners {
public:
    enum class Window { History, CustomIntegrationsConsole };

    static void setOpener(Window window, std::function<void()> opener);
    static bool hasOpener(Window window);
    // False when the window has no opener.
    static bool open(Window window);
};
