#pragma once

#include <QString>
#include <memory>

// Plays a sound file once, without waiting for it. Without a sound server playback fails
// quietly; it never blocks the caller.
class AlertSoundPlayer {
public:
    virtual ~AlertSoundPlayer() = default;

    // `location` is a file path or a resource path (":/…"). False when playback could not start.
    virtual bool play(const QString& location) = 0;

    static AlertSoundPlayer& shared();
    static void setShared(std::unique_ptr<AlertSoundPlayer> player);
};
