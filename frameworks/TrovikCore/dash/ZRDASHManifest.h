#pragma once

#include <QByteArray>
#include <optional>

// What the engine needs to know of a DASH manifest before ffmpeg reads it: whether it can be
// saved at all and how long it plays.
struct ZRDASHManifest {
    bool isProtected = false;          // a key system is named: cannot be saved
    std::optional<double> duration;    // seconds, from mediaPresentationDuration

    // No value when the bytes are not an MPD document.
    static std::optional<ZRDASHManifest> parse(const QByteArray& manifest);
};
