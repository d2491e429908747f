/*
 * Loads small pages from a local server into the guided extraction window and checks which media,
 * pictures, subtitles and downloads it picks up. Most tests follow one path: register routes, open
 * the page, wait until something is found, settle, then check the exact result. Settling matters
 * because waiting ends at the first match, while an unwanted extra may still be on its way. Other
 * tests watch the download queue, the page watcher's report counters and an engine extension that
 * adds results of its own.
 */
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/guided/UGEPageWatcher.h"
#include "TrovikCore/guided/ZRUGEExtension.h"
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineScript>
#include <thread>

namespace {
// Both variants are relative names, so they resolve beside the master. The test page goes on to
// fetch low.m3u8 and leaves high.m3u8 alone.
const QByteArray masterPlaylist = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nlow.m3u8\n"
                                  "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720\nhigh.m3u8\n";
const QByteArray mediaPlaylist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg1.ts\n#EXTINF:2,\nseg2.ts\n#EXT-X-ENDLIST\n";
} // namespace

// Two video elements name the same file, one with a #t=1 fragment. A fragment is not part of what
// is requested from the server, so both must collapse into one entry.
TEST_F(GuidedExtractionTest, AVideoElementIsListedOnceAsADirectFileWithItsSize)
{
    server.serveBytes(QStringLiteral("/clip.mp4"), QByteArray(4096, 'v'), "video/mp4");
    servePage(QStringLiteral("/video.html"), "<html><head><title>Clip page</title></head><body>"
                                             "<video src='/clip.mp4' preload='auto'></video><video src='/clip.mp4#t=1'></video></body></html>");
    open(QStringLiteral("/video.html"));
    ASSERT_TRUE(waitForResults(1));
    // A second entry for the same file would come after the first, so the count is checked after a
    // pause.
    settle();
    ASSERT_EQ(results().size(), 1);
    const auto* direct = dynamic_cast<const UGEDirectDownloadItem*>(results().first().get());
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->url(), server.url(QStringLiteral("/clip.mp4")));
    // The size has to match the 4096 bytes served above.
    EXPECT_EQ(direct->expectedContentLength, 4096);
    EXPECT_EQ(direct->downloader()->refererURL(), server.url(QStringLiteral("/video.html")));
}

// Runs the same page twice. With collapsing on, the master stands for the whole stream and 1 item
// is listed; with it off, the low variant is listed after it, which makes 2. Segments stay out in
// both cases.
TEST_F(GuidedExtractionTest, AnHLSStreamLoadedByXHRIsListedAsItsMasterWithSegmentsLeftOut)
{
    struct Case {
        bool collapses;
        int listed;
    };
    for (const Case& test : { Case { true, 1 }, Case { false, 2 } }) {
        SCOPED_TRACE(test.collapses);
        DIRUvuz::Options options;
        options.collapsesHLSItems = test.collapses;
        DIRUvuz::shared().setOptions(options);
        server.serveBytes(QStringLiteral("/master.m3u8"), masterPlaylist, "application/vnd.apple.mpegurl");
        server.serveBytes(QStringLiteral("/low.m3u8"), mediaPlaylist, "application/vnd.apple.mpegurl");
        server.serveBytes(QStringLiteral("/seg1.ts"), QByteArray(188, 'G'), "video/mp2t");
        // This segment has no file extension, unlike seg1.ts, so its name alone does not give it
        // away as part of a stream.
        server.serveBytes(QStringLiteral("/segment"), QByteArray(188, 'G'), "video/mp2t");
        // Each request starts in the onload of the one before, which fixes the order: master,
        // variant, then the two segments.
        servePage(QStringLiteral("/hls.html"), "<html><body><script>"
                                               "function get(u, then) { var x = new XMLHttpRequest(); x.onload = then; x.open('GET', u); x.send(); }"
                                               "get('/master.m3u8', function () { get('/low.m3u8', function () { get('/seg1.ts', function () { get('/segment'); }); }); });"
                                               "</script></body></html>");
        open(QStringLiteral("/hls.html"));
        ASSERT_TRUE(waitForResults(test.listed));
        // The segments are requested after both playlists, so a wrongly listed one would show up
        // late; hence the longer pause.
        settle(2500);
        const QList<ZRUGELinksController::Item> listed = results();
        ASSERT_EQ(listed.size(), test.listed);
        const auto* master = dynamic_cast<const UGEHLSDownloadItem*>(listed.first().get());
        ASSERT_NE(master, nullptr);
        EXPECT_TRUE(master->isRootPlaylist);
        EXPECT_EQ(master->url(), server.url(QStringLiteral("/master.m3u8")));
        if (test.listed == 2) {
            const auto* variant = dynamic_cast<const UGEHLSDownloadItem*>(listed.at(1).get());
            ASSERT_NE(variant, nullptr);
            EXPECT_FALSE(variant->isRootPlaylist);
        }
        // Dropping the shared window makes the next case open a new one under its own options.
        ZRGuidedExtractionWindowController::setShared(nullptr);
    }
}

// The page clicks its own link as soon as it loads, which starts the download without any
// simulated mouse input.
TEST_F(GuidedExtractionTest, AnAttachmentTheUserDownloadsGoesToTheQueueInsteadOfTheDisk)
{
    LoopbackHttpServer::Route attachment;
    attachment.body = QByteArray(1000, 'a');
    attachment.contentType = "application/octet-stream";
    // The attachment disposition makes the browser treat the response as a download instead of a
    // page to show.
    attachment.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"talk.mp3\"")));
    server.setRoute(QStringLiteral("/get"), attachment);
    servePage(QStringLiteral("/download.html"), "<html><body><a id='file' href='/get'>file</a>"
                                                "<script>document.getElementById('file').click();</script></body></html>");
    open(QStringLiteral("/download.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->addedBatches.isEmpty(); }, 20000));
    ASSERT_EQ(engine->addedBatches.first().size(), 1);
    EXPECT_EQ(engine->addedBatches.first().first()->url(), server.url(QStringLiteral("/get")));
    EXPECT_EQ(engine->addedBatches.first().first()->refererURL(), server.url(QStringLiteral("/download.html")));
    // The check covers the whole download folder, so it relies on that folder holding no files
    // when the test starts.
    EXPECT_TRUE(QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).entryList(QDir::Files).isEmpty());
}

TEST_F(GuidedExtractionTest, LargePicturesAndSubtitleTracksAreFoundSmallPicturesAreNot)
{
    server.serveBytes(QStringLiteral("/big.png"), png(240), "image/png");
    server.serveBytes(QStringLiteral("/icon.png"), png(16), "image/png");
    server.serveBytes(QStringLiteral("/clip.webm"), QByteArray(300, 'w'), "video/webm");
    server.serveBytes(QStringLiteral("/english.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n", "text/vtt");
    servePage(QStringLiteral("/media.html"), "<html><body><img src='/big.png'><img src='/icon.png'>"
                                             "<video src='/clip.webm'><track kind='subtitles' src='/english.vtt' label='English' srclang='en'></video>"
                                             "</body></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/media.html"));
    UGEResourceProcessor* processor = controller.resourceProcessor();
    // Pictures and subtitles are kept in separate lists, so the wait lasts until both have an
    // entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !processor->imageItems().isEmpty() && !processor->subtitleItems().isEmpty(); }, 20000));
    settle();
    // The 240 pixel picture is kept and the 16 pixel icon is not. The pause above gives the icon
    // time to appear if it were wrongly accepted.
    ASSERT_EQ(processor->imageItems().size(), 1);
    EXPECT_EQ(processor->imageItems().first()->url(), server.url(QStringLiteral("/big.png")));
    EXPECT_EQ(processor->imageItems().first()->width, 240);
    ASSERT_EQ(processor->subtitleItems().size(), 1);
    // Label and language have to match the track element's label and srclang attributes.
    EXPECT_EQ(processor->subtitleItems().first()->label, QStringLiteral("English"));
    EXPECT_EQ(processor->subtitleItems().first()->language, QStringLiteral("en"));
    EXPECT_EQ(processor->subtitleItems().first()->format, QStringLiteral("vtt"));
}

// Sends reports from a script in the observer's own world and checks that none of them yields a
// result. The page's own world is checked first, where the qt object must not exist.
TEST_F(GuidedExtractionTest, ReportsForgedThroughTheChannelAreRefused)
{
    servePage(QStringLiteral("/forged.html"), "<html><body>nothing here</body></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/forged.html"));
    QWebEnginePage* page = controller.webEngineViewProvider()->page();
    auto* watcher = page->findChild<UGEPageWatcher*>();
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.webViewProvider()->title().has_value(); }, 20000));
    // The page's own world cannot reach the channel at all.
    bool done = false;
    // The answer arrives in a callback that writes to a local variable, so the test has to wait
    // for it before going on.
    page->runJavaScript(QStringLiteral("typeof qt === 'undefined' ? 'no channel' : 'channel'"), QWebEngineScript::MainWorld,
        [&](const QVariant& value) {
            EXPECT_EQ(value.toString(), QStringLiteral("no channel"));
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    // What a script in the observer's world could send: refused one way or another.
    page->runJavaScript(QStringLiteral(R"JS(
        new QWebChannel(qt.webChannelTransport, function (channel) {
          var o = channel.objects.trovikObserver;
          o.report({ entries: [{ kind: 'media', url: 'javascript:alert(1)' }, { kind: 'media', url: 'file:///etc/passwd' }] });
          o.report({ entries: [{ kind: 'media', url: 'http://127.0.0.1/' + 'x'.repeat(70000) + '.mp4' }] });
          var many = []; for (var i = 0; i < 500; ++i) many.push({ kind: 'media', url: 'http://127.0.0.1/m' + i + '.mp4' });
          o.report({ entries: many });
          for (var j = 0; j < 200; ++j) o.report({ entries: [] });
        });)JS"),
        QWebEngineScript::ApplicationWorld);
    // The script sends 3 reports with entries and then 200 empty ones, 203 in all. Each is counted
    // as accepted or refused, so the sum shows when the whole flood has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->acceptedReports() + watcher->refusedReports() >= 203; }, 20000));
    settle(500);
    // This covers the plain http entries as well: none of the 500 numbered addresses may be
    // listed.
    EXPECT_TRUE(results().isEmpty());
    // A burst is taken, then a few a second: most of the flood is dropped.
    EXPECT_GE(watcher->refusedReports(), 150);
}

// The page requests just the JSON file, and no route is set for /media/found.mp4. The listed item
// can therefore come from the extension alone.
TEST_F(GuidedExtractionTest, AnEngineExtensionMatchingALoadAddsItsOwnResultsFromAnyThread)
{
    ZRUGEExtension::registerExtension({ QStringLiteral("test-api"), QRegularExpression(QStringLiteral("/api/video\\.json$")),
        [](ZRUserGuidedExtractionInterface& interface, const UGERequest& request, const ZRHTTPProbeResult& response) {
            // The pattern looks at the address, so the content type is checked here before the
            // response is taken for the expected JSON.
            if (response.contentType != QLatin1String("application/json"))
                return;
            const QUrl media = request.url.resolved(QUrl(QStringLiteral("/media/found.mp4")));
            // Joining at once keeps the captured interface reference valid for as long as the
            // worker uses it, while still making the call from another thread.
            std::thread([&interface, media] { interface.addDownloaders({ new HTTPDirectDownloader(media, {}) }); }).join();
        } });
    server.serveBytes(QStringLiteral("/api/video.json"), "{\"file\": \"/media/found.mp4\"}", "application/json");
    servePage(QStringLiteral("/api.html"), "<html><head><title>Player</title></head><body><script>"
                                           "var x = new XMLHttpRequest(); x.open('GET', '/api/video.json'); x.send();</script></body></html>");
    open(QStringLiteral("/api.html"));
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(results().first()->url(), server.url(QStringLiteral("/media/found.mp4")));
    // The extension passed nothing but the media address, so the page address must have been
    // filled in when the result was added.
    EXPECT_EQ(results().first()->browserContext().pageURL, server.url(QStringLiteral("/api.html")));
}
