/*
 * Runs the segment downloader against a local HTTP server and compares the file it writes with the
 * bytes the server held. The fixture's run() does the common part: it starts one download, waits
 * for its finished signal and hands back the Result. A test registers its routes, calls run(),
 * then looks at the outcome, the output file or the requests the server recorded. Routes that are
 * slow, break off or send nothing play a bad network, and changing the playlist between requests
 * plays a live stream.
 */
#include "TrovikCore/hls/ZRHLSSegmentDownloader.h"

#include "LoopbackHttpServer.h"

#include <openssl/evp.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// QSignalSpy stores signal arguments as QVariant; this lets run() take the Result out again with
// value().
Q_DECLARE_METATYPE(ZRHLSSegmentDownloader::Result)

using Outcome = ZRHLSSegmentDownloader::Outcome;

namespace {

QByteArray encrypted(const QByteArray& plain, const QByteArray& key, const QByteArray& iv)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // OpenSSL pads by default, so the result is longer than the input by 1 to 16 bytes; the spare
    // block leaves room for that.
    QByteArray out(plain.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    EVP_EncryptUpdate(context, bytes, &written, reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(context, bytes + written, &finalWritten);
    EVP_CIPHER_CTX_free(context);
    out.truncate(written + finalWritten);
    return out;
}

// Letter and length differ for each number, so swapped, missing or doubled segments change the
// joined file. Number 1 gives segment-1 and 3017 times b, 3026 bytes in all.
QByteArray segmentBytes(int number) { return QByteArray("segment-") + QByteArray::number(number) + QByteArray(3000 + number * 17, char('a' + number)); }

class HLSSegmentDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp() keeps the test body from running, so tests can rely on the
        // server and the folder.
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(folder.isValid());
    }

    // Makes a new downloader for each call but uses one output path, so a second run in the same
    // test may meet the file of the first. whileRunning is called before start(), despite its
    // name, so that its connections are in place for the first progress signal.
    ZRHLSSegmentDownloader::Result run(const QString& playlistPath, ZRHLSSegmentDownloader::Options options = {},
                                       const std::function<void(ZRHLSSegmentDownloader&)>& whileRunning = {})
    {
        ZRHLSSegmentDownloader downloader(&network);
        // The spy must exist before start(), as the download may end inside that call.
        QSignalSpy finished(&downloader, &ZRHLSSegmentDownloader::finished);
        if (whileRunning)
            whileRunning(downloader);
        downloader.start(server.url(playlistPath), outputPath(), options);
        // wait() looks for a new signal, so waiting after finished has already come would run into
        // the 20-second limit.
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(20000));
        }
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(downloader.isRunning());
        // After a timeout the caller gets a default Result, and the EXPECTs above have already
        // marked the test as failed.
        return finished.isEmpty() ? ZRHLSSegmentDownloader::Result() : finished.first().first().value<ZRHLSSegmentDownloader::Result>();
    }

    QString outputPath() const { return folder.filePath(QStringLiteral("stream.ts.part")); }

    QByteArray output() const
    {
        QFile file(outputPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    QTemporaryDir folder;
};

} // namespace

TEST_F(HLSSegmentDownloaderTest, DecryptsAndJoinsSegmentsInOrder)
{
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray explicitIV = QByteArray::fromHex("f0e0d0c0b0a090807060504030201000");
    // Segment 0 comes before the first key tag and is plain, segment 1 has an explicit IV, and the
    // second key tag drops the IV for the rest. The key link is the same in both tags.
    QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:7\n"
                          "#EXTINF:4,\nplain0.ts\n"
                          "#EXT-X-KEY:METHOD=AES-128,URI=\"/key\",IV=0xf0e0d0c0b0a090807060504030201000\n"
                          "#EXTINF:4,\nenc1.ts\n"
                          "#EXT-X-KEY:METHOD=AES-128,URI=\"/key\"\n";
    server.serveBytes(QStringLiteral("/plain0.ts"), segmentBytes(0));
    server.serveBytes(QStringLiteral("/enc1.ts"), encrypted(segmentBytes(1), key, explicitIV));
    QByteArray expected = segmentBytes(0) + segmentBytes(1);
    for (int number = 2; number < 7; ++number) {
        playlist += "#EXTINF:4,\nenc" + QByteArray::number(number) + ".ts\n";
        // Without an IV the segment's sequence number is the IV.
        server.serveBytes(QStringLiteral("/enc%1.ts").arg(number), encrypted(segmentBytes(number), key, ZRHLSPlaylist::sequenceIV(7 + number)));
        expected += segmentBytes(number);
    }
    playlist += "#EXT-X-ENDLIST\n";
    server.serveBytes(QStringLiteral("/index.m3u8"), playlist, "application/vnd.apple.mpegurl");
    server.serveBytes(QStringLiteral("/key"), key);
    // A slow early segment must not let later ones overtake it in the file.
    LoopbackHttpServer::Route slow;
    // Segment 2 of a list that starts at 7 has sequence number 9. setRoute() puts this answer in
    // place of the one the loop registered.
    slow.body = encrypted(segmentBytes(2), key, ZRHLSPlaylist::sequenceIV(9));
    slow.delayMs = 300;
    server.setRoute(QStringLiteral("/enc2.ts"), slow);

    ZRHLSSegmentDownloader::Options options;
    // Three at a time lets later segments arrive while segment 2 is still waiting.
    options.maximumConcurrentSegments = 3;
    QList<qint64> written;
    const ZRHLSSegmentDownloader::Result result = run(QStringLiteral("/index.m3u8"), options, [&](ZRHLSSegmentDownloader& downloader) {
        // The lambda refers to locals of the test. That holds because the downloader lives inside
        // run() and is gone before they are.
        QObject::connect(&downloader, &ZRHLSSegmentDownloader::progress, [&](qint64 segments, qint64 known, qint64) {
            EXPECT_EQ(known, 7);
            written.append(segments);
        });
    });

    EXPECT_EQ(result.outcome, Outcome::Completed) << result.errorText.toStdString();
    EXPECT_EQ(result.segmentsWritten, 7);
    EXPECT_EQ(result.bytesWritten, expected.size());
    EXPECT_TRUE(output() == expected);
    EXPECT_EQ(written.last(), 7);
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
    EXPECT_EQ(server.requests(QStringLiteral("/key")).size(), 1) << "one key is fetched once";
}

TEST_F(HLSSegmentDownloaderTest, ByteRangesAndInitialisationSectionOfOneFile)
{
    QByteArray file;
    for (int number = 0; number < 4; ++number)
        file += segmentBytes(number);
    // The file is one map section and three segments, of 3009, 3026, 3043 and 3060 bytes. Among
    // the segments just the first names its offset, 3009; the others follow on at 6035 and 9078.
    const qint64 init = segmentBytes(0).size();
    const qint64 first = segmentBytes(1).size();
    const qint64 second = segmentBytes(2).size();
    // There is no end tag here; the type VOD is what tells the downloader not to wait for more.
    const QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:VOD\n"
        "#EXT-X-MAP:URI=\"media.mp4\",BYTERANGE=\"" + QByteArray::number(init) + "@0\"\n"
        "#EXTINF:2,\n#EXT-X-BYTERANGE:" + QByteArray::number(first) + "@" + QByteArray::number(init) + "\nmedia.mp4\n"
        "#EXTINF:2,\n#EXT-X-BYTERANGE:" + QByteArray::number(second) + "\nmedia.mp4\n"
        "#EXTINF:2,\n#EXT-X-BYTERANGE:" + QByteArray::number(file.size() - init - first - second) + "\nmedia.mp4\n";
    server.serveBytes(QStringLiteral("/vod/index.m3u8"), playlist);
    server.serveBytes(QStringLiteral("/vod/media.mp4"), file);

    const ZRHLSSegmentDownloader::Result result = run(QStringLiteral("/vod/index.m3u8"));

    EXPECT_EQ(result.outcome, Outcome::Completed) << result.errorText.toStdString();
    EXPECT_TRUE(output() == file) << "the section is written once, before the first segment";
}

TEST_F(HLSSegmentDownloaderTest, RetriesADroppedSegmentAndFailsOnAMissingOne)
{
    LoopbackHttpServer::Route dropping;
    dropping.body = segmentBytes(1);
    dropping.dropAfterBytes = 100; // only the first answer breaks off
    server.setRoute(QStringLiteral("/s1.ts"), dropping);
    server.serveBytes(QStringLiteral("/s0.ts"), segmentBytes(0));
    server.serveBytes(QStringLiteral("/ok.m3u8"), "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXTINF:1,\ns1.ts\n#EXT-X-ENDLIST\n");

    ZRHLSSegmentDownloader::Result result = run(QStringLiteral("/ok.m3u8"));
    EXPECT_EQ(result.outcome, Outcome::Completed) << result.errorText.toStdString();
    // The 100 bytes of the broken answer must not appear twice in the output.
    EXPECT_TRUE(output() == segmentBytes(0) + segmentBytes(1));
    EXPECT_GE(server.requests(QStringLiteral("/s1.ts")).size(), 2);

    server.serveBytes(QStringLiteral("/missing.m3u8"), "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXTINF:1,\ngone.ts\n#EXT-X-ENDLIST\n");
    ZRHLSSegmentDownloader::Options options;
    // One retry makes two requests for gone.ts, which has no route. The error text counts from
    // one, so this second entry is Segment 2.
    options.retriesPerSegment = 1;
    result = run(QStringLiteral("/missing.m3u8"), options);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("Segment 2"))) << result.errorText.toStdString();
    EXPECT_EQ(server.requests(QStringLiteral("/gone.ts")).size(), 2);
}

TEST_F(HLSSegmentDownloaderTest, RefusesWhatItCannotSave)
{
    // isProtected separates content that needs a key system from other refusals. Those are a
    // master playlist, which lists no segments itself, file links for a segment and for a key,
    // which must not lead to the local disk, and a page that is no playlist.
    const struct {
        const char* playlist;
        bool isProtected;
    } cases[] = {
        { "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://k\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n", true },
        { "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nvariant.m3u8\n", false },
        { "#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n", false },
        { "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"file:///etc/key\"\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n", false },
        { "<html>an error page</html>", false },
    };
    for (const auto& c : cases) {
        server.serveBytes(QStringLiteral("/refused.m3u8"), c.playlist);
        const ZRHLSSegmentDownloader::Result result = run(QStringLiteral("/refused.m3u8"));
        EXPECT_EQ(result.outcome, Outcome::Failed) << c.playlist;
        EXPECT_FALSE(result.errorText.isEmpty()) << c.playlist;
        EXPECT_EQ(result.isProtected, c.isProtected) << c.playlist;
        EXPECT_EQ(result.bytesWritten, 0) << c.playlist;
    }
}

TEST_F(HLSSegmentDownloaderTest, FollowsALiveStreamUntilStopped)
{
    for (int number = 0; number < 10; ++number)
        server.serveBytes(QStringLiteral("/live/%1.ts").arg(number), segmentBytes(number));
    // Each request of the playlist sees the window move on by one segment.
    const auto window = [](int first) {
        // Two segments and no end tag, so the playlist counts as live. The sequence number tells
        // the downloader which segment of the new window it already has.
        QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + "\n";
        for (int number = first; number < first + 2; ++number)
            playlist += "#EXTINF:1,\n" + QByteArray::number(number) + ".ts\n";
        return playlist;
    };
    server.serveBytes(QStringLiteral("/live/index.m3u8"), window(0));

    const ZRHLSSegmentDownloader::Result result = run(QStringLiteral("/live/index.m3u8"), {}, [&](ZRHLSSegmentDownloader& downloader) {
        QObject::connect(&downloader, &ZRHLSSegmentDownloader::progress, &downloader, [&](qint64 segments, qint64, qint64) {
            // The number of loads so far is the start of the next window: after 0 and 1 come 1 and
            // 2, then 2 and 3. Each step overlaps by one segment, so none is missed and the shared
            // one must not be written twice.
            const int loads = int(server.requests(QStringLiteral("/live/index.m3u8")).size());
            server.serveBytes(QStringLiteral("/live/index.m3u8"), window(loads));
            // stop() is called from inside the progress signal. The test expects exactly four
            // segments, so no further one may be written after this call.
            if (segments >= 4)
                downloader.stop();
        });
    });

    EXPECT_EQ(result.outcome, Outcome::Stopped);
    EXPECT_EQ(result.segmentsWritten, 4);
    EXPECT_TRUE(output() == segmentBytes(0) + segmentBytes(1) + segmentBytes(2) + segmentBytes(3));
    EXPECT_GE(server.requests(QStringLiteral("/live/index.m3u8")).size(), 3);
}

TEST_F(HLSSegmentDownloaderTest, StopsALiveStreamAtTheStopDate)
{
    server.serveBytes(QStringLiteral("/still/0.ts"), segmentBytes(0));
    server.serveBytes(QStringLiteral("/still/index.m3u8"), "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n0.ts\n");

    ZRHLSSegmentDownloader::Options options;
    // A little over the target duration of 1 second, which leaves time for a reload before the
    // stop.
    options.stopDate = QDateTime::currentDateTime().addMSecs(1200);
    const ZRHLSSegmentDownloader::Result result = run(QStringLiteral("/still/index.m3u8"), options);

    EXPECT_EQ(result.outcome, Outcome::Stopped);
    EXPECT_GE(QDateTime::currentDateTime(), *options.stopDate);
    EXPECT_TRUE(output() == segmentBytes(0)) << "an unchanged window adds nothing";
    EXPECT_GE(server.requests(QStringLiteral("/still/index.m3u8")).size(), 2);
}

TEST_F(HLSSegmentDownloaderTest, SilentAndEndlessSegmentsAndBadRangesFailTheDownload)
{
    const QByteArray large(6 * 1024 * 1024 + 123, 'L');
    server.serveBytes(QStringLiteral("/large.ts"), large);
    server.serveBytes(QStringLiteral("/small.ts"), QByteArray(100, 's'));
    LoopbackHttpServer::Route silent;
    silent.body = QByteArray(1000, 'x');
    silent.stallAfterBytes = 0;
    silent.dropAlways = true;
    server.setRoute(QStringLiteral("/silent.ts"), silent);
    // The end tag is added to each list; without it the downloader would treat the list as live
    // and keep reloading.
    const auto playlist = [](const QByteArray& lines) { return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n" + lines + "#EXT-X-ENDLIST\n"; };

    ZRHLSSegmentDownloader::Options quick;
    // Short limits keep the silent attempts well within the 20 seconds that run() waits.
    quick.stallTimeoutMs = 300;
    quick.retriesPerSegment = 1;
    ZRHLSSegmentDownloader::Options capped;
    capped.segmentSizeLimit = 1024 * 1024;
    // The two range cases differ in kind: 50@80 would end at byte 129 of a 100-byte file, which
    // the list alone cannot show, while 10@9223372036854775800 passes the largest signed 64-bit
    // number and is wrong in itself.
    const struct {
        const char* name;
        QByteArray playlist;
        ZRHLSSegmentDownloader::Options options;
        const char* error;
    } cases[] = {
        { "a server that sends nothing", playlist("#EXTINF:1,\nsilent.ts\n"), quick, "" },
        { "a segment beyond the size limit", playlist("#EXTINF:1,\nlarge.ts\n"), capped, "larger than 1 MB" },
        { "a range past the end", playlist("#EXTINF:1,\n#EXT-X-BYTERANGE:50@80\nsmall.ts\n"), {}, "beyond the end" },
        { "a range whose end overflows", playlist("#EXTINF:1,\n#EXT-X-BYTERANGE:10@9223372036854775800\nsmall.ts\n"), {}, "impossible byte range" },
    };
    for (const auto& c : cases) {
        server.serveBytes(QStringLiteral("/list.m3u8"), c.playlist, "application/vnd.apple.mpegurl");
        const ZRHLSSegmentDownloader::Result result = run(QStringLiteral("/list.m3u8"), c.options);
        EXPECT_EQ(result.outcome, Outcome::Failed) << c.name;
        EXPECT_TRUE(result.errorText.contains(QLatin1String(c.error))) << c.name << ": " << result.errorText.toStdString();
    }

    // A large segment passes through a temporary file and arrives whole; none is left behind.
    server.serveBytes(QStringLiteral("/list.m3u8"), playlist("#EXTINF:1,\nlarge.ts\n#EXTINF:1,\n#EXT-X-BYTERANGE:20@30\nsmall.ts\n"),
        "application/vnd.apple.mpegurl");
    const ZRHLSSegmentDownloader::Result result = run(QStringLiteral("/list.m3u8"));
    ASSERT_EQ(result.outcome, Outcome::Completed) << result.errorText.toStdString();
    EXPECT_EQ(output(), large + QByteArray(20, 's'));
    // Hidden files are listed too, since a temporary file may have a name with a leading dot.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "stream.ts.part" });
}
