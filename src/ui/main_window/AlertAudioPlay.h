#pragma once

#include <QString>
#include <optional>

// Plays the named alert sound unless Do Not Disturb is on; fails silently when no file is found.
void AlertAudioPlay(const QString& name);

// Where the named sound is: the application's own sounds first, then the application's
// folder, then the user's and the system's freedesktop sound folders.
std::optional<QString> AlertSoundLocation(const QString& name);
