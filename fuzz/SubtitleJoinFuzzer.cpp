// WebVTT segments of an HLS subtitle playlist, joined into one track. The segments are the
// input split at NUL bytes.
#include "FuzzSupport.h"

#include "TrovikCore/hls/ZRHLSSubtitleJoiner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    (void)ZRHLSSubtitleJoiner::join(FuzzSupport::bytes(data, size).split('\0'));
    return 0;
}
