/*
 * Compares a probed file with what was expected of it and returns the first mismatch found:
 * picture, then sound, then length.
 */
#include "TrovikCore/hls/ZRStreamCheck.h"

#include "ZRCore/ZRLocalization.h"

#include <cmath>

namespace {
// Segment boundaries and audio priming make lengths differ a little; more is a broken file.
constexpr double relativeTolerance = 0.05;
constexpr double absoluteTolerance = 1.0;
} // namespace

std::optional<QString> ZRStreamCheck::problem(const ZRMediaProbe::Info& info, const Expectation& expected)
{
    if (expected.video && !info.video())
        return Localized("The downloaded file has no video.");
    if (expected.audio && !info.audio())
        return Localized("The downloaded file has no sound.");
    if (expected.duration && *expected.duration > 0) {
        // The fixed second rules up to 20 s, the percentage beyond: a 10 s stream may be off by 1
        // s, a 100 s stream by 5 s. A missing or zero expected length skips this test.
        const double tolerance = std::max(absoluteTolerance, *expected.duration * relativeTolerance);
        if (info.duration <= 0 || std::abs(info.duration - *expected.duration) > tolerance)
            return Localized("The downloaded file plays %1 s, but the stream lasts %2 s.")
                .arg(QString::number(info.duration, 'f', 1), QString::number(*expected.duration, 'f', 1));
    }
    return std::nullopt;
}
