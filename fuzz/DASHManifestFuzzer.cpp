// DASH manifests as a server sends them.
#include "FuzzSupport.h"

#include "TrovikCore/dash/ZRDASHManifest.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const std::optional<ZRDASHManifest> manifest = ZRDASHManifest::parse(FuzzSupport::bytes(data, size));
    if (manifest && manifest->duration)
        FUZZ_CHECK(std::isfinite(*manifest->duration) && *manifest->duration >= 0, QString::number(*manifest->duration));
    return 0;
}
