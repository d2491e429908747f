#pragma once

// Starts the next waiting download: -1 with an empty queue, 0 while one is in progress or none
// waits, 1 when one was started.
class ZRStartCommand {
public:
    int performDefaultImplementation() const;
};
