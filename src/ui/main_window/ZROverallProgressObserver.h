#pragma once

// Hears the queue's overall fraction, 0 to 1. The implementing class must also be a QObject.
class ZROverallProgressObserver {
public:
    virtual ~ZROverallProgressObserver() = default;

    virtual void overallProgressDidChange(double progress) = 0;
};
