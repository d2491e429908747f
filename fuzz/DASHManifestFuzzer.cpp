// DASH manifests as a server sends them: periods, representations and their segments.
#include "FuzzSupport.h"

#include "TrovikCore/dash/ZRDASHManifest.h"

#include <cmath>

namespace {
// A missing duration passes. The finite test is needed because infinity would satisfy the
// comparison with zero.
void checkDuration(const std::optional<double>& seconds)
{
    if (seconds)
        FUZZ_CHECK(std::isfinite(*seconds) && *seconds >= 0, QString::number(*seconds));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const std::optional<ZRDASHManifest> manifest
        = ZRDASHManifest::parse(FuzzSupport::bytes(data, size), QUrl(QStringLiteral("https://cdn.example/show/manifest.mpd")));
    // Refusing the input is a valid outcome; only an accepted manifest has to keep the rules
    // below.
    if (!manifest)
        return 0;
    checkDuration(manifest->duration);
    checkDuration(manifest->totalDuration());
    for (const ZRDASHManifest::Period& period : manifest->periods) {
        // Unlike a duration, a start may be negative here.
        FUZZ_CHECK(std::isfinite(period.start), period.id);
        checkDuration(period.duration);
        for (const ZRDASHManifest::Representation& representation : period.representations) {
            // A few bytes of manifest can ask for a huge number of segments, so the cap is checked
            // for each representation.
            FUZZ_CHECK(representation.segments.size() <= ZRDASHManifest::segmentLimit, representation.id);
            for (const ZRHLSPlaylist::Segment& segment : representation.segments) {
                FUZZ_CHECK(std::isfinite(segment.duration) && segment.duration >= 0, representation.id);
                // The range is optional, but one that is present must cover at least one byte.
                if (segment.byteRange)
                    FUZZ_CHECK(segment.byteRange->length > 0 && segment.byteRange->offset >= 0, representation.id);
            }
        }
    }
    return 0;
}
