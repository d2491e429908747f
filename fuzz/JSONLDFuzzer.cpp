// The JSON-LD blocks of a web page.
#include "FuzzSupport.h"

#include "TrovikCore/page/ZRPageJSONLDReader.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    // Invalid UTF-8 is replaced during decoding, so the reader gets text for any input. Objects
    // without a duration are not checked.
    for (const ZRPageJSONLDReader::MediaObject& object : ZRPageJSONLDReader::read(QString::fromUtf8(FuzzSupport::bytes(data, size))))
        if (object.duration)
            FUZZ_CHECK(std::isfinite(*object.duration) && *object.duration >= 0, QString::number(*object.duration));
    return 0;
}
