// Pasted and dropped text read for links, and a typed or imported string read as one link.
#include "FuzzSupport.h"

#include "TrovikCore/queue/ZRStringURLs.h"
#include "ui/util/ZRURLString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    for (const QUrl& link : allURLs(text)) {
        const QString scheme = link.scheme();
        FUZZ_CHECK(link.isValid() && !link.isRelative()
                && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")),
            link.toString());
    }
    if (const std::optional<QUrl> link = urlFromString(text))
        FUZZ_CHECK(link->isValid(), text);
    return 0;
}
