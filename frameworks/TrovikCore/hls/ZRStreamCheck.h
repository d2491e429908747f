#pragma once

#include "TrovikCore/postprocessing/ZRMediaProbe.h"

#include <QString>
#include <optional>

// Whether a joined stream is what its manifest promised: the streams it should carry and,
// within a few percent, its length. A stream download is complete only when this holds.
class ZRStreamCheck {
public:
    struct Expectation {
        bool video = false;
        bool audio = false;
        std::optional<double> duration;   // seconds; none for live recordings
    };

    // What is wrong with the file, in the user's words; none when it is as expected.
    static std::optional<QString> problem(const ZRMediaProbe::Info& info, const Expectation& expected);
};
