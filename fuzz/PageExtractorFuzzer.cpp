// A fetched web page read for media: elements, Open Graph, JSON-LD and links together.
// Only web links may come out.
#include "FuzzSupport.h"

#include "TrovikCore/page/ZRPageExtractor.h"

namespace {
void checkWebLink(const QUrl& url)
{
    if (url.isEmpty())
        return;
    FUZZ_CHECK(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"), url.toString());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const ZRPageMedia media = ZRPageExtractor::extract(FuzzSupport::bytes(data, size), QUrl(QStringLiteral("https://videos.example/watch/1")));
    checkWebLink(media.imageURL);
    for (const ZRPageMedia::Item& item : media.items) {
        checkWebLink(item.imageURL);
        for (const ZRPageMedia::Source& source : item.sources)
            checkWebLink(source.url);
        for (const ZRPageMedia::SubtitleTrack& track : item.subtitles)
            checkWebLink(track.url);
    }
    return 0;
}
