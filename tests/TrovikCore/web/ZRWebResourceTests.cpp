/*
 * Checks, mostly through tables of addresses, how web resources are sorted into kinds and how
 * their addresses are brought to one comparable form. The sorting takes an address together with a
 * content type, and its table moves from names alone to cases where the type takes part.
 * Normalization is tested against a single reference string that the later addresses must equal or
 * differ from. The by-name check for direct files works on the address alone and is tested
 * separately.
 */
#include "TrovikCore/web/ZRPathUtilities.h"
#include "TrovikCore/web/ZRWebResource.h"

#include <gtest/gtest.h>

using Kind = ZRWebResource::Kind;

TEST(ZRWebResource, SortsWhatAPageLoadsByAddressAndContentType)
{
    // init.mp4 and video_init.mp4 share their extension with clip.mp4 but are pieces of a stream,
    // so the test for such names has to win over the extension. Otherwise they would come out as
    // DirectMedia.
    const struct {
        const char* url;
        const char* contentType;
        Kind kind;
    } cases[] = {
        { "https://cdn.example.com/v/clip.mp4", "", Kind::DirectMedia },
        { "https://cdn.example.com/v/clip.MP4?token=1", "", Kind::DirectMedia },
        { "https://cdn.example.com/a/talk.m4a", "", Kind::DirectMedia },
        { "https://cdn.example.com/stream/master.m3u8", "", Kind::HLS },
        { "https://cdn.example.com/stream/manifest.mpd", "", Kind::DASH },
        { "https://cdn.example.com/stream/seg-00001.ts", "", Kind::Segment },
        { "https://cdn.example.com/stream/chunk-5.m4s", "", Kind::Segment },
        { "https://cdn.example.com/stream/init.mp4", "", Kind::Segment },
        { "https://cdn.example.com/stream/video_init.mp4", "", Kind::Segment },
        { "https://cdn.example.com/p/poster.jpg", "", Kind::Image },
        { "https://cdn.example.com/s/english.vtt", "", Kind::Subtitle },
        { "https://cdn.example.com/app.js", "", Kind::None },
        // The server's type decides where the name says nothing or something else.
        { "https://cdn.example.com/play?id=1", "application/vnd.apple.mpegurl; charset=utf-8", Kind::HLS },
        { "https://cdn.example.com/play?id=1", "video/mp4", Kind::DirectMedia },
        { "https://cdn.example.com/play?id=1", "application/dash+xml", Kind::DASH },
        { "https://cdn.example.com/play?id=1", "video/mp2t", Kind::Segment },
        { "https://cdn.example.com/play?id=1", "text/vtt", Kind::Subtitle },
        { "https://cdn.example.com/play?id=1", "text/html", Kind::None },
        { "https://cdn.example.com/clip.mp4", "application/octet-stream", Kind::DirectMedia },
        // A segment stays one whatever type it is served with.
        { "https://cdn.example.com/seg-1.ts", "video/mp4", Kind::Segment },
        // Only web links count.
        { "file:///home/user/clip.mp4", "video/mp4", Kind::None },
        { "blob:https://example.com/1234", "video/mp4", Kind::None },
        { "data:video/mp4;base64,AAAA", "video/mp4", Kind::None },
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed address tells which
    // row failed.
    for (const auto& test : cases)
        EXPECT_EQ(ZRWebResource::classify(QUrl(QString::fromLatin1(test.url)), QString::fromLatin1(test.contentType)), test.kind) << test.url;
}

TEST(ZRWebResource, RangeRequestsOfOneFileShareTheirAddress)
{
    // The reference drops what does not tell files apart: the host becomes lower case, the default
    // port 443 goes, and so does the fragment #t=10. The query id=7 stays.
    const QString plain = ZRWebResource::normalizedAddress(QUrl(QStringLiteral("https://CDN.example.com:443/v/clip.mp4?id=7#t=10")));
    EXPECT_EQ(plain, QStringLiteral("https://cdn.example.com/v/clip.mp4?id=7"));
    EXPECT_EQ(ZRWebResource::normalizedAddress(QUrl(QStringLiteral("https://cdn.example.com/v/clip.mp4?id=7&range=0-65535"))), plain);
    // Here range comes first in the query, so removing it must not leave a stray separator before
    // id=7. The user name and password are dropped as well.
    EXPECT_EQ(ZRWebResource::normalizedAddress(QUrl(QStringLiteral("https://user:pw@cdn.example.com/v/clip.mp4?range=1-2&id=7"))), plain);
    // Guards against dropping the whole query: id=8 names another file.
    EXPECT_NE(ZRWebResource::normalizedAddress(QUrl(QStringLiteral("https://cdn.example.com/v/clip.mp4?id=8"))), plain);
}

TEST(ZRPathUtilities, ADirectFileIsAnAudioOrVideoFileByItsName)
{
    EXPECT_TRUE(ZRPathUtilities::isDirectFile(QUrl(QStringLiteral("https://example.com/a/clip.webm"))));
    EXPECT_TRUE(ZRPathUtilities::isDirectFile(QUrl(QStringLiteral("http://example.com/a/song.mp3?x=1"))));
    // The playlist and the segment belong to media but are not whole files. The last address has a
    // media name and is turned down for its scheme.
    for (const char* url : { "https://example.com/a/master.m3u8", "https://example.com/a/seg1.ts", "https://example.com/a/page.html",
             "https://example.com/a/poster.png", "file:///tmp/clip.mp4" })
        EXPECT_FALSE(ZRPathUtilities::isDirectFile(QUrl(QString::fromLatin1(url)))) << url;
}
