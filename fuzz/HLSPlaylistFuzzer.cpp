// HLS playlists as a server sends them: master and media playlists, keys and byte ranges.
#include "FuzzSupport.h"

#include "TrovikCore/dash/ZRPageManifestProtection.h"
#include "TrovikCore/hls/ZRHLSPlaylist.h"

#include <QUrl>

// Refused playlists end the run without a failure. For accepted ones the key and byte range are
// checked, while the calls whose results are discarded only have to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray text = FuzzSupport::bytes(data, size);
    (void)ZRPageManifestProtection::isProtectedHLS(text);
    const std::optional<ZRHLSPlaylist> playlist = ZRHLSPlaylist::parse(text, QUrl(QStringLiteral("https://media.example/live/index.m3u8")));
    if (!playlist)
        return 0;
    (void)playlist->totalDuration();
    (void)playlist->isLive();
    for (const ZRHLSPlaylist::Segment& segment : playlist->segments) {
        // Both the key and its IV are optional, but an IV that is present must fill one 16-byte
        // AES block.
        if (segment.key && segment.key->iv)
            FUZZ_CHECK(segment.key->iv->size() == 16, QString::fromLatin1(segment.key->iv->toHex()));
        if (segment.byteRange)
            FUZZ_CHECK(segment.byteRange->length > 0 && segment.byteRange->offset >= 0, segment.uri.toString());
        (void)ZRHLSPlaylist::sequenceIV(segment.sequenceNumber);
    }
    return 0;
}
