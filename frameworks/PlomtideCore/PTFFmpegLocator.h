#pragma once

#include "ZRCore/ZRPreference.h"

#include <QString>
#include <optional>

// Where the ffmpeg tools are: the user's own build when set and runnable, else the one on PATH.
class PTFFmpegLocator {
public:
    // A file path chosen in the Advanced settings; absent means "use the installed one".
    static inline const ZRPreference<std::optional<QString>> customFFmpegPath { "customFFmpegPath", std::nullopt };

    static std::optional<QString> ffmpegPath();
    // ffprobe beside a custom ffmpeg, else the one on PATH.
    static std::optional<QString> ffprobePath();

private:
    static std::optional<QString> resolve(const QString& toolName);
};
