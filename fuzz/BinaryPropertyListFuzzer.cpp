// Binary property lists ("bplist00"), as web-location files and integration files may be.
// A list that reads must write as XML and read back to the same value.
#include "FuzzSupport.h"

#include "ZRCore/ZRBinaryPropertyListReader.h"
#include "ZRCore/ZRPropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const ZRPropertyList::Result result = ZRBinaryPropertyListReader(input, ZRPropertyList::Limits()).read();
    if (result.ok())
        FuzzSupport::checkPropertyListRoundTrip(result.value);
    return 0;
}
