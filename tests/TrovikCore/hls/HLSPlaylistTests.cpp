/*
 * Checks the playlist parser, the AES-128 decryptor and the detection of manifests that need a key
 * system. Playlist texts are written inline and parsed against one fixed address, so that relative
 * links have a known result. The decryption test makes its own input with OpenSSL through
 * encrypted() and expects ZRHLSDecryptor to undo it. The parser and the decryptor report failure
 * through an empty optional, which the tests for damaged input look for.
 */
#include "TrovikCore/hls/ZRHLSDecryptor.h"
#include "TrovikCore/hls/ZRHLSPlaylist.h"
#include "TrovikCore/dash/ZRPageManifestProtection.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

namespace {

const QUrl playlistURL("https://media.example.com/show/index.m3u8");

// Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value. After a
// failed parse the caller goes on with an empty playlist, so sizes need a check before indexing.
ZRHLSPlaylist parsed(const char* text)
{
    const std::optional<ZRHLSPlaylist> playlist = ZRHLSPlaylist::parse(QByteArray(text), playlistURL);
    EXPECT_TRUE(playlist.has_value());
    return playlist.value_or(ZRHLSPlaylist());
}

QByteArray encrypted(const QByteArray& plain, const QByteArray& key, const QByteArray& iv)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // Padding adds between 1 and 16 bytes, so 16 more than the input is enough: 1 byte becomes 16,
    // 16 become 32 and 1000 become 1008.
    QByteArray out(plain.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    // OpenSSL takes bare pointers and reads 16 bytes from each, so key and iv must be at least
    // that long.
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &finalWritten);
    EVP_CIPHER_CTX_free(context);
    out.truncate(written + finalWritten);
    return out;
}

} // namespace

TEST(HLSPlaylist, MasterPlaylistVariantsAndRenditions)
{
    // The text holds forms that simple splitting would get wrong: commas inside quoted CODECS and
    // inside a link, attributes in another order, and an empty line between a variant's tag and
    // its link.
    const ZRHLSPlaylist playlist = parsed(
        "#EXTM3U\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",DEFAULT=YES,URI=\"audio/en.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"Deutsch\",LANGUAGE=\"de\",URI=\"https://subs.example.com/de.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=1280000,AVERAGE-BANDWIDTH=1000000,RESOLUTION=640x360,CODECS=\"avc1.4d401e,mp4a.40.2\",AUDIO=\"aud\"\n"
        "low/index.m3u8\n"
        "#EXT-X-STREAM-INF:RESOLUTION=1920x1080,BANDWIDTH=5000000,FRAME-RATE=29.970,CODECS=\"avc1.640028,mp4a.40.2\",AUDIO=\"aud\",SUBTITLES=\"subs\"\n"
        "\n"
        "/hd/index.m3u8?token=a,b\n");

    EXPECT_TRUE(playlist.isMaster);
    EXPECT_FALSE(playlist.isLive());
    ASSERT_EQ(playlist.variants.size(), 2);
    const ZRHLSPlaylist::Variant& low = playlist.variants.at(0);
    EXPECT_EQ(low.uri, QUrl("https://media.example.com/show/low/index.m3u8"));
    EXPECT_EQ(low.bandwidth, 1280000);
    EXPECT_EQ(low.averageBandwidth, 1000000);
    EXPECT_EQ(low.width, 640);
    EXPECT_EQ(low.height, 360);
    EXPECT_EQ(low.codecs, (QStringList { "avc1.4d401e", "mp4a.40.2" }));
    EXPECT_EQ(low.audioGroup, QStringLiteral("aud"));

    const ZRHLSPlaylist::Variant& hd = playlist.variants.at(1);
    // A leading slash replaces the whole path, so /show/ is gone here, while low/index.m3u8 was
    // resolved inside it.
    EXPECT_EQ(hd.uri, QUrl("https://media.example.com/hd/index.m3u8?token=a,b"));
    EXPECT_EQ(hd.height, 1080);
    EXPECT_DOUBLE_EQ(hd.frameRate, 29.97);
    EXPECT_EQ(hd.subtitlesGroup, QStringLiteral("subs"));

    ASSERT_EQ(playlist.renditions.size(), 2);
    EXPECT_EQ(playlist.renditions.at(0).uri, QUrl("https://media.example.com/show/audio/en.m3u8"));
    EXPECT_TRUE(playlist.renditions.at(0).isDefault);
    EXPECT_EQ(playlist.renditions.at(1).type, QStringLiteral("SUBTITLES"));
    EXPECT_EQ(playlist.renditions.at(1).language, QStringLiteral("de"));
}

TEST(HLSPlaylist, MediaPlaylistSegmentsKeysRangesAndMaps)
{
    const ZRHLSPlaylist playlist = parsed(
        "#EXTM3U\n"
        "#EXT-X-VERSION:7\n"
        "#EXT-X-TARGETDURATION:6\n"
        "#EXT-X-MEDIA-SEQUENCE:41\n"
        "#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"720@0\"\n"
        "#EXTINF:5.5,first\n"
        "#EXT-X-BYTERANGE:1000@720\n"
        "media.mp4\n"
        "#EXTINF:6,\n"
        "#EXT-X-BYTERANGE:500\n"
        "media.mp4\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.example.com/k1\",IV=0x000102030405060708090A0B0C0D0E0F\n"
        "#EXT-X-DISCONTINUITY\n"
        "#EXTINF:4,\n"
        "seg3.ts\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"k2\"\n"
        "#EXTINF:4,\n"
        "seg4.ts\n"
        "#EXT-X-KEY:METHOD=NONE\n"
        "#EXTINF:2,\n"
        "seg5.ts\n"
        "#EXT-X-ENDLIST\n");

    EXPECT_FALSE(playlist.isMaster);
    EXPECT_FALSE(playlist.isLive());
    EXPECT_FALSE(playlist.isProtected);
    EXPECT_EQ(playlist.targetDuration, 6);
    EXPECT_EQ(playlist.mediaSequence, 41);
    EXPECT_DOUBLE_EQ(playlist.totalDuration(), 21.5);
    ASSERT_EQ(playlist.segments.size(), 5);

    const auto& s = playlist.segments;
    EXPECT_EQ(s[0].sequenceNumber, 41);
    // Numbers count up from the media sequence: 41 for the first segment, 45 for the fifth.
    EXPECT_EQ(s[4].sequenceNumber, 45);
    EXPECT_EQ(s[0].uri, QUrl("https://media.example.com/show/media.mp4"));
    EXPECT_EQ(s[0].byteRange, (ZRHLSPlaylist::ByteRange { 1000, 720 }));
    // A ByteRange is length, then offset. The first range covers bytes 720 to 1719, so the next
    // starts at 720 + 1000 = 1720.
    EXPECT_EQ(s[1].byteRange, (ZRHLSPlaylist::ByteRange { 500, 1720 })) << "a range without offset follows the previous one";
    const ZRHLSPlaylist::Map map { QUrl("https://media.example.com/show/init.mp4"), ZRHLSPlaylist::ByteRange { 720, 0 } };
    EXPECT_EQ(s[0].map, map);
    // A map holds for the segments after it, so the last one still has the map from the top; the
    // key changes in between do not touch it.
    EXPECT_EQ(s[4].map, map);

    EXPECT_FALSE(s[1].key.has_value());
    ASSERT_TRUE(s[2].key.has_value());
    EXPECT_EQ(s[2].key->method, ZRHLSPlaylist::Key::Method::AES128);
    EXPECT_EQ(s[2].key->uri, QUrl("https://keys.example.com/k1"));
    EXPECT_EQ(s[2].key->iv, QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
    EXPECT_TRUE(s[2].discontinuity);
    // The discontinuity tag marks the next segment alone, unlike key and map, which carry on.
    EXPECT_FALSE(s[3].discontinuity);
    ASSERT_TRUE(s[3].key.has_value());
    EXPECT_EQ(s[3].key->uri, QUrl("https://media.example.com/show/k2"));
    // The explicit IV of the former key is not inherited. Leaving it empty lets the user of the
    // segment derive it from the sequence number.
    EXPECT_FALSE(s[3].key->iv.has_value());
    EXPECT_FALSE(s[4].key.has_value()) << "METHOD=NONE ends encryption";
}

TEST(HLSPlaylist, LiveAndDamagedPlaylists)
{
    // With neither an end tag nor the type VOD a playlist counts as live; the type EVENT alone
    // does not end it.
    EXPECT_TRUE(parsed("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\na.ts\n").isLive());
    EXPECT_FALSE(parsed("#EXTM3U\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:2,\na.ts\n").isLive());
    EXPECT_TRUE(parsed("#EXTM3U\n#EXT-X-PLAYLIST-TYPE:EVENT\n#EXTINF:2,\na.ts\n").isLive());

    EXPECT_FALSE(ZRHLSPlaylist::parse("", playlistURL).has_value());
    EXPECT_FALSE(ZRHLSPlaylist::parse("<html><body>not found</body></html>", playlistURL).has_value());
    EXPECT_TRUE(ZRHLSPlaylist::parse("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,\r\na.ts\r\n", playlistURL).has_value());

    // A damaged IV cannot decrypt; the segment is marked so that nothing tries.
    const ZRHLSPlaylist broken = parsed("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0xZZ\n#EXTINF:1,\na.ts\n");
    EXPECT_EQ(broken.segments.at(0).key->method, ZRHLSPlaylist::Key::Method::Other);

    // Ranges whose last byte is no number, and ranges that are no ranges, mark the playlist.
    for (const char* range : { "10@9223372036854775800", "9223372036854775807@1", "-5@0", "x@1" })
        EXPECT_TRUE(parsed((QByteArray("#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:") + range + "\na.ts\n").constData()).hasBadByteRange) << range;
    // Here the overflow is in the implied offset: the second range starts at 9223372036854775800,
    // and 10 more bytes pass the largest signed 64-bit number, which ends in 807.
    EXPECT_TRUE(parsed("#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:10@9223372036854775790\na.ts\n#EXTINF:1,\n#EXT-X-BYTERANGE:10\na.ts\n").hasBadByteRange);
    EXPECT_FALSE(parsed("#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:10@20\na.ts\n").hasBadByteRange);
}

TEST(HLSPlaylist, IFramePlaylistsAreNeverVariants)
{
    // This tag carries its link as an attribute and no link line follows it. Taken for a variant,
    // it would add a 1080 entry that cannot be played as a normal stream.
    const ZRHLSPlaylist master = parsed("#EXTM3U\n#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=90000,RESOLUTION=1920x1080,URI=\"iframes.m3u8\"\n"
                                        "#EXT-X-STREAM-INF:BANDWIDTH=500000,RESOLUTION=640x360\nlow.m3u8\n");
    EXPECT_TRUE(master.isMaster);
    ASSERT_EQ(master.variants.size(), 1);
    EXPECT_EQ(master.variants.first().height, 360);
}

TEST(HLSPlaylist, SequenceNumberIsTheDefaultIV)
{
    EXPECT_EQ(ZRHLSPlaylist::sequenceIV(0), QByteArray(16, '\0'));
    // Sixteen bytes, big-endian: 0x0102 fills the last two and zeros lead.
    EXPECT_EQ(ZRHLSPlaylist::sequenceIV(0x0102), QByteArray::fromHex("00000000000000000000000000000102"));
}

TEST(HLSPlaylist, ManifestsThatNeedAKeySystem)
{
    // The method alone does not decide: AES-128 with a plain key link is not protected, but an skd
    // link marks even AES-128. A session key in a master playlist counts too, and so does a key
    // tag with no segment after it. The last case has a telling word but no playlist header.
    const struct {
        const char* manifest;
        bool isProtected;
    } hls[] = {
        { "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:1,\na.ts\n", false },
        { "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"identity\"\n#EXTINF:1,\na.ts\n", false },
        { "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://id\"\n#EXTINF:1,\na.ts\n", true },
        { "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,URI=\"data:x\",KEYFORMAT=\"urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed\"\n", true },
        { "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"skd://key\"\n#EXTINF:1,\na.ts\n", true },
        { "#EXTM3U\n#EXT-X-SESSION-KEY:METHOD=SAMPLE-AES,URI=\"skd://x\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n", true },
        { "not a playlist SAMPLE-AES", false },
    };
    for (const auto& c : hls)
        EXPECT_EQ(ZRPageManifestProtection::isProtectedHLS(c.manifest), c.isProtected) << c.manifest;

    // Either sign is enough by itself: a ContentProtection element or a default_KID attribute on
    // an adaptation set.
    const struct {
        const char* manifest;
        bool isProtected;
    } dash[] = {
        { "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"><Period><AdaptationSet mimeType=\"video/mp4\"/></Period></MPD>", false },
        { "<MPD><Period><AdaptationSet><ContentProtection schemeIdUri=\"urn:mpeg:dash:mp4protection:2011\" value=\"cenc\"/>"
          "</AdaptationSet></Period></MPD>", true },
        { "<MPD xmlns:cenc=\"urn:mpeg:cenc:2013\"><Period><AdaptationSet cenc:default_KID=\"1234\"/></Period></MPD>", true },
    };
    for (const auto& c : dash)
        EXPECT_EQ(ZRPageManifestProtection::isProtectedDASH(c.manifest), c.isProtected) << c.manifest;
}

TEST(HLSPlaylist, DecryptsAes128Cbc)
{
    const QByteArray key = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray iv = ZRHLSPlaylist::sequenceIV(7);
    // Less than a block, exactly one block, which gains a whole block of padding, and many blocks
    // with 8 bytes left over.
    for (const QByteArray& plain : { QByteArray("x"), QByteArray(16, 'a'), QByteArray(1000, '\x47') }) {
        const QByteArray cipher = encrypted(plain, key, iv);
        EXPECT_EQ(ZRHLSDecryptor::decrypt(cipher, key, iv), plain) << plain.size();
    }

    const QByteArray cipher = encrypted("a segment of transport stream", key, iv);
    // A wrong key shows up as bad padding. CBC has no integrity check, so a wrong key can by
    // chance give valid padding; fixed inputs keep this result the same on each run.
    EXPECT_FALSE(ZRHLSDecryptor::decrypt(cipher, QByteArray::fromHex("ffeeddccbbaa99887766554433221100"), iv).has_value());
    // The 29 bytes encrypt to 32; with one missing, the length is no multiple of the 16-byte
    // block.
    EXPECT_FALSE(ZRHLSDecryptor::decrypt(cipher.left(cipher.size() - 1), key, iv).has_value());
    EXPECT_FALSE(ZRHLSDecryptor::decrypt(cipher, key.left(8), iv).has_value());
    EXPECT_FALSE(ZRHLSDecryptor::decrypt({}, key, iv).has_value());
}
