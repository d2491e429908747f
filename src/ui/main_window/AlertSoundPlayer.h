#pragma once

#include <QString>
#include <memory>

// Plays a short WAV file once, without waiting for it. Without a sound server, or with one that
// does not answer, the sound is skipped with a line in the log; the caller is never blocked.
class AlertSoundPlayer {
public:
    virtual ~AlertSoundPlayer() = default;

    // `location` is a file path or a resource path (":/…"). False when playback could not start.
    virtual bool play(const QString& location) = 0;

    static AlertSoundPlayer& shared();
    static void setShared(std::unique_ptr<AlertSoundPlayer> player);
};
