#pragma once

#include <QString>
#include <optional>

// The ffmpeg and ffprobe programs that postprocessing runs: the user's own build
// ("customFFmpegPath") when it is runnable, else the installed ones.
class ZRFFmpegLocator {
public:
    struct Tools {
        QString ffmpeg;
        QString ffprobe;
    };

    // No value when either program is missing.
    static std::optional<Tools> locate();
    // What a download that needs ffmpeg reports when locate() finds nothing.
    static QString notFoundMessage();
};
