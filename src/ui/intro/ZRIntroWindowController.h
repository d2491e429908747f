#pragma once

// The first-launch assistant.
class ZRIntroWindowController {
public:
    // Runs the assistant modally when it was never shown or "--debug-intro" asks for it.
    static void presentIfNecessary();
    static bool isDue();
};
