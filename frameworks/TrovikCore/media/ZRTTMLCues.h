#pragma once

#include "TrovikCore/media/ZRWebVTTCues.h"

#include <QByteArray>
#include <QList>
#include <optional>

// Reads the timed paragraphs of a TTML document (as DASH streams carry them, whole or one
// document per segment) as cues: begin, end or dur on a paragraph, inside the times of its
// body and divisions; clock times, frames and ticks, offsets in h, m, s, ms, f and t.
class ZRTTMLCues {
public:
    // No value when the bytes are no TTML document.
    static std::optional<QList<ZRSubtitleCue>> parse(const QByteArray& data);
    // One TTML time expression in seconds; negative when it is none.
    static double secondsOf(const QString& expression, double frameRate, double tickRate);
};
