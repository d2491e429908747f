// The segment index ("sidx" box) of a DASH representation, as the server's bytes hold it.
#include "FuzzSupport.h"

#include "TrovikCore/dash/ZRDASHSegmentIndex.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const std::optional<QList<ZRDASHSegmentIndex::Entry>> entries = ZRDASHSegmentIndex::parse(FuzzSupport::bytes(data, size), 1000);
    if (!entries)
        return 0;
    for (const ZRDASHSegmentIndex::Entry& entry : *entries) {
        FUZZ_CHECK(entry.range.offset >= 0 && entry.range.length >= 0, QString::number(entry.range.offset));
        FUZZ_CHECK(std::isfinite(entry.duration) && entry.duration >= 0, QString::number(entry.duration));
    }
    return 0;
}
