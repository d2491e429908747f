/*
 * Runs pages through the real download pipeline against a local HTTP server. The fixture serves
 * HTML at /page, hands that link to a ZRDownloadsController and waits until the resulting
 * downloads are prepared; a test then checks what was chosen or lets the download finish and
 * compares the file. Whether a download starts by itself depends on a preference that tests set
 * before calling processPage. The last test leaves the controller out and drives a
 * ZRPageDownloader directly, to count the connections it opens.
 */
#include "LoopbackHttpServer.h"
#include "PipelineTestSupport.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/page/ZRPageDownloader.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

using namespace PipelineTestSupport;
using State = ZRDownloader::State;

namespace {

class PipelinePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(folder.isValid());
        // Files are fetched unsplit here; the test of the connection limit turns splitting on for
        // itself.
        ZREnginePreferences::areChunkedDownloadsEnabled.set(false);
        // Set before the controller exists, so that finished files land in this test's temporary
        // folder.
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(folder.path()));
        controller = std::make_unique<ZRDownloadsController>(ZRDownloadsController::Dependencies {});
    }

    // The page's downloads once every one of them has left preparation.
    QList<ZRDownloader*> processPage(const QByteArray& html, int expectedCount = 1)
    {
        // The route is the same on each call, so a test that loops replaces the page served
        // before.
        server.serveBytes(QStringLiteral("/page"), html, "text/html; charset=utf-8");
        controller->processLinks({ server.url(QStringLiteral("/page")) }, std::nullopt, ZRDownloader::PostProcessingOption::AsSetInSettings);
        const bool prepared = QTest::qWaitFor([&] {
            // The count is compared first because none_of is true for an empty list: without it
            // the wait could end before the link has produced any download.
            const QList<ZRDownloader*> all = controller->downloaders();
            return all.size() == expectedCount && std::none_of(all.cbegin(), all.cend(), [](ZRDownloader* d) {
                return d->state() == State::Preparing || d->state() == State::QueuedForPreparation;
            });
        }, 10000);
        // A timeout is only recorded, since a function with a return value can't use ASSERT.
        // Callers therefore assert the size of the list before they index into it.
        EXPECT_TRUE(prepared);
        return controller->downloaders();
    }

    QByteArray link(const char* path) const { return server.url(QString::fromLatin1(path)).toString().toUtf8(); }

    // Members are destroyed in reverse order, so the controller and its downloads go first, while
    // the server and the folder they use still exist. Keep the controller last.
    LoopbackHttpServer server;
    QTemporaryDir folder;
    std::unique_ptr<ZRDownloadsController> controller;
};

} // namespace

TEST_F(PipelinePageTest, AVideoPageBecomesATitledDownloadOfItsFile)
{
    // The download has to run to its end in this test, because the file on disk and the request
    // for it are checked as well.
    ZREnginePreferences::automaticallyStartsDownloads.set(true);
    // Without postprocessing the file must hold exactly the bytes that were served.
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
    server.serveBytes(QStringLiteral("/media/harbour.mp4"), QByteArray(5000, 'v'), "video/mp4");
    const QList<ZRDownloader*> downloads = processPage("<html><head><title>Harbour &amp; Lights</title></head><body>"
                                                       "<video poster=\"/poster.jpg\"><source src=\"/media/harbour.mp4\" type=\"video/mp4\"></video>"
                                                       "</body></html>");
    ASSERT_EQ(downloads.size(), 1);
    ZRDownloader* page = downloads.first();
    EXPECT_EQ(page->downloaderClassName(), ZRPageDownloader::className);
    ASSERT_TRUE(finishes(*page));
    ASSERT_FALSE(page->error().has_value()) << page->error()->message.toStdString();
    EXPECT_EQ(page->metadata().title, QStringLiteral("Harbour & Lights"));
    EXPECT_EQ(page->metadata().previewImageURL, server.url(QStringLiteral("/poster.jpg")));
    EXPECT_EQ(page->refererURL(), server.url(QStringLiteral("/page")));
    // The name is made of the page's title, with &amp; already decoded, and the extension mp4, not
    // of the address, which would give harbour.mp4.
    EXPECT_EQ(page->fileURL().toLocalFile(), folder.filePath(QStringLiteral("Harbour & Lights.mp4")));
    EXPECT_EQ(contents(page->fileURL().toLocalFile()), QByteArray(5000, 'v'));
    // The file was asked for as coming from the page.
    const QList<LoopbackHttpServer::Request> fetches = server.requests(QStringLiteral("/media/harbour.mp4"));
    ASSERT_FALSE(fetches.isEmpty());
    EXPECT_EQ(fetches.last().header("Referer"), link("/page"));
}

TEST_F(PipelinePageTest, OpenGraphAndJSONLDPagesNameTheirMedia)
{
    // With automatic starting off the downloads rest in WaitingToStart, so the chosen quality can
    // be read without serving the media files; no route is set up for them.
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    const struct {
        QByteArray html;
        // In the second case the page is titled "Lectures" but the media object is named "Lecture
        // One", and with a single item the object's own name wins.
        const char* title;
        const char* media;
        const char* image;
    } cases[] = {
        { "<html><head><meta property=\"og:title\" content=\"Mountain Pass\"><meta property=\"og:image\" content=\"" + link("/pass.jpg")
                + "\"><meta property=\"og:video\" content=\"" + link("/pass-720.mp4") + "\"></head></html>",
            "Mountain Pass", "/pass-720.mp4", "/pass.jpg" },
        { "<html><head><title>Lectures</title><script type=\"application/ld+json\">{\"@type\": \"VideoObject\", \"name\": \"Lecture One\","
          " \"contentUrl\": \"/video/one.mp4\", \"thumbnailUrl\": \"/thumbs/one.jpg\", \"duration\": \"PT1M2S\"}</script></head></html>",
            "Lecture One", "/video/one.mp4", "/thumbs/one.jpg" },
    };
    for (const auto& testCase : cases) {
        const QList<ZRDownloader*> downloads = processPage(testCase.html);
        ASSERT_EQ(downloads.size(), 1) << testCase.title;
        ZRDownloader* page = downloads.first();
        EXPECT_EQ(page->state(), State::WaitingToStart);
        EXPECT_EQ(page->metadata().title, QString::fromLatin1(testCase.title));
        EXPECT_EQ(page->metadata().previewImageURL, server.url(QString::fromLatin1(testCase.image)));
        ASSERT_TRUE(page->selectedQuality().has_value());
        EXPECT_EQ(page->selectedQuality()->url, server.url(QString::fromLatin1(testCase.media)));
        // The controller is shared by the cases. A download left behind would make the next
        // processPage see two where it waits for one, and time out.
        controller->removeDownloaders(downloads);
    }
}

TEST_F(PipelinePageTest, TwoRenditionsAreQualitiesAndTheSettingChooses)
{
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    const QByteArray html = "<video><source src=\"/clip-1080.mp4\" type=\"video/mp4\" size=\"1080\">"
                            "<source src=\"/clip-480.mp4\" type=\"video/mp4\" size=\"480\"></video>";
    // With 1080 and 480 on offer, Best takes the first and HD passes it over for the second. Ask
    // preselects the same file as Best but sets the priority to Manual.
    const struct {
        ZRQualitySelectionPreference preference;
        const char* expected;
        ZRDownloader::Priority priority;
    } cases[] = {
        { ZRQualitySelectionPreference::Best, "/clip-1080.mp4", ZRDownloader::Priority::Normal },
        { ZRQualitySelectionPreference::HD, "/clip-480.mp4", ZRDownloader::Priority::Normal },
        // Asking holds the download for the user's choice.
        { ZRQualitySelectionPreference::Ask, "/clip-1080.mp4", ZRDownloader::Priority::Manual },
    };
    for (const auto& testCase : cases) {
        // Set before the page is processed, since the quality is already selected when preparation
        // ends.
        ZREnginePreferences::qualitySelectionPreference.set(testCase.preference);
        const QList<ZRDownloader*> downloads = processPage(html);
        ASSERT_EQ(downloads.size(), 1);
        EXPECT_EQ(downloads.first()->qualities().size(), 2);
        ASSERT_TRUE(downloads.first()->selectedQuality().has_value());
        EXPECT_EQ(downloads.first()->selectedQuality()->url, server.url(QString::fromLatin1(testCase.expected))) << int(testCase.preference);
        EXPECT_EQ(downloads.first()->priority(), testCase.priority);
        controller->removeDownloaders(downloads);
    }
}

TEST_F(PipelinePageTest, ALazyPlayerAndARepeatedSourceLeadToTheBestFile)
{
    ZREnginePreferences::automaticallyStartsDownloads.set(true);
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
    ZREnginePreferences::qualitySelectionPreference.set(ZRQualitySelectionPreference::Best);
    // The two files differ in length and fill byte, so the contents on disk tell which one was
    // fetched.
    server.serveBytes(QStringLiteral("/clip.mp4"), QByteArray(3000, 'b'), "video/mp4");
    server.serveBytes(QStringLiteral("/clip-144.mp4"), QByteArray(1000, 's'), "video/mp4");
    // Three source tags but two files: clip.mp4 is named first with res 0 through data-src, then
    // again as 240p. The mentions have to merge with the 240 kept, so that Best has 240 to compare
    // with 144 and takes clip.mp4.
    const QList<ZRDownloader*> downloads = processPage("<title>Lazy</title><video src=\"\">"
                                                       "<source src=\"\" data-src=\"/clip.mp4\" label=\"AUTO\" res=\"0\">"
                                                       "<source data-src=\"/clip-144.mp4\" label=\"144p\" res=\"144\">"
                                                       "<source src=\"/clip.mp4\" label=\"240p\" res=\"240\"></video>");
    ASSERT_EQ(downloads.size(), 1);
    ZRDownloader* page = downloads.first();
    ASSERT_TRUE(finishes(*page));
    ASSERT_FALSE(page->error().has_value()) << page->error()->message.toStdString();
    EXPECT_EQ(page->qualities().size(), 2);
    EXPECT_EQ(contents(page->fileURL().toLocalFile()), QByteArray(3000, 'b'));
}

TEST_F(PipelinePageTest, DistinctItemsBecomeAPlaylistInPageOrder)
{
    ZREnginePreferences::automaticallyStartsDownloads.set(false);
    // Two items are expected, so processPage waits for two downloads; its default of one would
    // never be met.
    const QList<ZRDownloader*> downloads = processPage("<title>Two Clips</title><video src=\"/a.mp4\"></video><audio src=\"/b.mp3\"></audio>", 2);
    ASSERT_EQ(downloads.size(), 2);
    for (int index = 0; index < 2; ++index) {
        ASSERT_TRUE(downloads[index]->metadata().playlistInformation.has_value());
        // Playlist positions count from 1 while the list counts from 0, so the first download has
        // index 1 of 2.
        EXPECT_EQ(downloads[index]->metadata().playlistInformation->index, index + 1);
        EXPECT_EQ(downloads[index]->metadata().playlistInformation->count, 2);
    }
    EXPECT_EQ(downloads[0]->selectedQuality()->url, server.url(QStringLiteral("/a.mp4")));
    EXPECT_EQ(downloads[1]->selectedQuality()->url, server.url(QStringLiteral("/b.mp3")));
}

TEST_F(PipelinePageTest, APageWithoutMediaOrWithProtectedMediaEndsWithItsError)
{
    // The key line asks for SAMPLE-AES with the FairPlay key format, which marks the stream as
    // protected. The playlist itself is served normally, so the error has to come from reading it
    // and not from a failed request.
    server.serveBytes(QStringLiteral("/locked.m3u8"), "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://key\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n#EXTINF:1,\nseg.ts\n#EXT-X-ENDLIST\n",
        "application/vnd.apple.mpegurl");
    const struct {
        QByteArray html;
        ZRError::ErrorType expected;
    } cases[] = {
        { "<html><head><title>Just text</title></head><body><a href=\"/about.html\">About</a><img src=\"/cat.jpg\"></body></html>",
            ZRError::ErrorType::NeedsUserGuidedExtraction },
        { "<video src=\"/locked.m3u8\"></video>", ZRError::ErrorType::ProtectedContent },
    };
    // Started automatically, so that the second case gets as far as its playlist without further
    // help.
    ZREnginePreferences::automaticallyStartsDownloads.set(true);
    for (const auto& testCase : cases) {
        const QList<ZRDownloader*> downloads = processPage(testCase.html);
        ASSERT_EQ(downloads.size(), 1);
        // Ending with an error counts as finishing too, which is why the error is asserted
        // separately below.
        ASSERT_TRUE(finishes(*downloads.first()));
        ASSERT_TRUE(downloads.first()->error().has_value());
        EXPECT_EQ(downloads.first()->error()->type, testCase.expected) << downloads.first()->error()->message.toStdString();
        controller->removeDownloaders(downloads);
    }
}

// The connection limit an integration set for what it found holds for the file the page's
// download fetches; without one a large file splits over the connections the settings allow.
TEST_F(PipelinePageTest, ALargeFileOpensNoMoreConnectionsThanTheDownloadsLimit)
{
    // SetUp turned splitting off; without this line each case would be held to one connection for
    // the wrong reason.
    ZREnginePreferences::areChunkedDownloadsEnabled.set(true);
    ZREnginePreferences::maximumNumberOfConnectionsPerDownload.set(4);
    // Sparse, so it is large without costing the disk; served at a pace at which splitting pays.
    QTemporaryDir sources;
    QFile large(sources.filePath(QStringLiteral("large.mp4")));
    // 2 << 30 is 2147483648 bytes (2 GiB), one more than a 32-bit int can hold, hence the cast to
    // qint64 before the shift.
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(qint64(2) << 30));
    large.close();
    LoopbackHttpServer::Route route;
    route.filePath = large.fileName();
    route.contentType = "video/mp4";
    // 16 << 20 is 16777216 bytes, or 16 MiB, per second.
    route.bytesPerSecond = 16 << 20;
    server.setRoute(QStringLiteral("/media/large.mp4"), route);
    ZRVideoQuality quality;
    quality.format = ZRVideoQuality::Format::MP4;
    quality.url = server.url(QStringLiteral("/media/large.mp4"));
    // Counts GET requests alone, so that a request with another method, such as HEAD, is not taken
    // for a connection that fetches data.
    const auto fetches = [&] {
        const QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/media/large.mp4"));
        return std::count_if(requests.cbegin(), requests.cend(), [](const LoopbackHttpServer::Request& r) { return r.method == "GET"; });
    };

    const struct {
        const char* name;
        // nullopt means that no limit was set, and then the preference of 4 from above applies.
        std::optional<int> limit;
        int connections;
    } cases[] = {
        { "the settings' four", std::nullopt, 4 },
        { "an integration's limit of one", 1, 1 },
        { "an integration's limit of two", 2, 2 },
    };
    for (const auto& c : cases) {
        // The server outlives the cases, so requests of the previous one would otherwise be
        // counted again.
        server.clearRequests();
        QTemporaryDir destination;
        // The quality is handed over ready-made and /page is never served in this test. Declared
        // after destination, the downloader is destroyed before the folder it writes to.
        ZRPageDownloader page(server.url(QStringLiteral("/page")), ZRDownloadQualities { { quality }, {} });
        page.setSelectedQuality(quality);
        page.setCustomDestinationFolderURL(QUrl::fromLocalFile(destination.path()));
        page.setConnectionLimit(c.limit);
        page.start();
        // Well past the point where the file splits when nothing holds it back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fetches() >= c.connections && page.sizeInformation().received > (48 << 20); }, 60000))
            << c.name;
        // The wait ends at "at least" the expected number; this exact comparison catches a
        // connection too many. 48 << 20 bytes are 48 MiB, about three seconds for a single
        // connection at the served pace, far within the 60 seconds allowed.
        EXPECT_EQ(fetches(), c.connections) << c.name;
        // Ends the transfer here, as the rest of the 2 GiB would add nothing to the check.
        page.stop();
    }
}
