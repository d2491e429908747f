// The update feed as a server sends it: only a web link may come out.
#include "FuzzSupport.h"

#include "Updating/HVUpdateFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    if (const std::optional<HVUpdateFeed> feed = HVUpdateFeed::parse(FuzzSupport::bytes(data, size))) {
        const QString scheme = feed->url.scheme();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"), feed->url.toString());
        (void)feed->resultFor(QVersionNumber(1, 0));
    }
    return 0;
}
