// The tags of a fetched web page.
#include "FuzzSupport.h"

#include "TrovikCore/page/ZRPageTagScanner.h"

// Feeds the same bytes to the tag scan and the entity decoder; only the decoder gets them as UTF-8
// text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray html = FuzzSupport::bytes(data, size);
    for (const ZRPageTagScanner::Tag& tag : ZRPageTagScanner::scan(html)) {
        // Lower-casing must change nothing: a tag reported as "DIV" fails here, "div" passes.
        FUZZ_CHECK(tag.name == tag.name.toLower(), tag.name);
        for (auto attribute = tag.attributes.cbegin(); attribute != tag.attributes.cend(); ++attribute)
            FUZZ_CHECK(attribute.key() == attribute.key().toLower(), attribute.key());
    }
    (void)ZRPageTagScanner::decodeEntities(QString::fromUtf8(html));
    return 0;
}
