// XML property lists (integration files, web-location files, the online registry). A list
// that reads must write and read back to the same value.
#include "FuzzSupport.h"

#include "ZRCore/ZRXMLPropertyListReader.h"
#include "ZRCore/ZRPropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const ZRPropertyList::Result result = ZRXMLPropertyListReader(input, ZRPropertyList::Limits()).read();
    if (result.ok())
        FuzzSupport::checkPropertyListRoundTrip(result.value);
    return 0;
}
