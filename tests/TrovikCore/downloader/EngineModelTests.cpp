/*
 * Pins down the engine's model rules: stored enum numbers, format and quality comparison, which
 * downloader kind claims a link or content type, which queued downloads the scheduler picks, and
 * how a download survives its JSON form. Downloaders here are built around example addresses and
 * judged by their fields and state, not by transferred bytes. Most tests work on objects of their
 * own. The registry is different: it is reached through static calls, so the kind registered by
 * one test outlives it, and that kind therefore claims only a host the other tests don't use.
 */
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/page/ZRPageDownloader.h"
#include "TrovikCore/queue/ZRDownloadScheduler.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/settings/ZREngineValues.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace {
using State = ZRDownloader::State;
using Format = ZRVideoQuality::Format;

// Saved queues and the application read these numbers; renumbering breaks both.
TEST(EngineModel, RawValuesAreStable)
{
    EXPECT_EQ(int(State::Preparing), 0);
    EXPECT_EQ(int(State::WaitingToStart), 1);
    EXPECT_EQ(int(State::QueuedForPreparation), 2);
    EXPECT_EQ(int(State::Paused), 3);
    EXPECT_EQ(int(State::Downloading), 4);
    EXPECT_EQ(int(State::Postprocessing), 5);
    EXPECT_EQ(int(State::Finished), 6);
    // The raw numbers have gaps, so each error type is paired with its number explicitly instead
    // of being checked by position.
    const std::pair<ZRError::ErrorType, int> errors[] = { { ZRError::ErrorType::ConnectionFailure, 5 },
        { ZRError::ErrorType::RetryableFailure, 10 }, { ZRError::ErrorType::DestinationUnavailable, 12 },
        { ZRError::ErrorType::Cancelled, 13 }, { ZRError::ErrorType::Interrupted, 14 },
        { ZRError::ErrorType::NeedsUserGuidedExtraction, 16 }, { ZRError::ErrorType::ProtectedContent, 17 },
        { ZRError::ErrorType::NeedsNewerSystem, 18 } };
    for (const auto& [type, raw] : errors)
        EXPECT_EQ(int(type), raw);
    // Entry i here belongs to entry i of the preferences below, so both arrays must grow together
    // and in the same order. The number is not always a picture height: UHD4K is 4000, while Ask
    // and CustomSizeLimit are the negative values -1 and -2.
    const int qualities[] = { 0, 4000, 1080, 720, 480, 360, 240, 144, -1, -2 };
    const ZRQualitySelectionPreference preferences[] = { ZRQualitySelectionPreference::Best, ZRQualitySelectionPreference::UHD4K,
        ZRQualitySelectionPreference::FullHD, ZRQualitySelectionPreference::HD, ZRQualitySelectionPreference::SD480,
        ZRQualitySelectionPreference::SD360, ZRQualitySelectionPreference::SD240, ZRQualitySelectionPreference::SD144,
        ZRQualitySelectionPreference::Ask, ZRQualitySelectionPreference::CustomSizeLimit };
    for (size_t i = 0; i < std::size(qualities); ++i)
        EXPECT_EQ(int(preferences[i]), qualities[i]);
    EXPECT_EQ(int(AudioFormatPreference::SourceFormat), 2);
    EXPECT_EQ(int(ZRPostprocessingPreference::CustomScript), 4);
}

TEST(EngineModel, PostprocessingOptionsAcceptOnlyTheirSixValues)
{
    EXPECT_EQ(ZRDownloader::allPostProcessingOptions().size(), 6);
    // The valid raw values are 0 to 5 without a gap. The assertion comes before the dereference so
    // that an empty optional ends the test instead of being read.
    for (int raw = 0; raw <= 5; ++raw) {
        ASSERT_TRUE(ZRDownloader::postProcessingOption(raw).has_value()) << raw;
        EXPECT_EQ(int(*ZRDownloader::postProcessingOption(raw)), raw);
    }
    // Probes both neighbours of the range and a far value: a number from outside must give an
    // empty optional, not an enum value without a name.
    for (const int raw : { -1, 6, 255 })
        EXPECT_FALSE(ZRDownloader::postProcessingOption(raw).has_value()) << raw;
}

TEST(EngineModel, FormatsFromExtensionsAndWhichAreAudio)
{
    // Upper case and surrounding blanks are ignored, and spelling variants share one format, as
    // with "jpg" and "jpeg". Text that matches nothing, the empty string included, gives Unknown
    // instead of an error.
    const struct {
        const char* text;
        Format format;
    } cases[] = { { "mp4", Format::MP4 }, { "M4A", Format::M4A }, { " mp3 ", Format::MP3 }, { "jpeg", Format::JPEG },
        { "jpg", Format::JPEG }, { "tif", Format::TIFF }, { "m3u8", Format::HLS }, { "exe", Format::Unknown }, { "", Format::Unknown } };
    for (const auto& testCase : cases)
        EXPECT_EQ(ZRVideoQuality::formatFromString(QString::fromLatin1(testCase.text)), testCase.format) << testCase.text;

    QList<int> audio;
    // Sweeps a whole range of raw values instead of a few names, so a format in it that starts or
    // stops counting as audio changes the collected list.
    for (int raw = 0; raw <= 30; ++raw)
        if (ZRVideoQuality::isAudioFormat(Format(raw)))
            audio << raw;
    EXPECT_EQ(audio, (QList<int> { 2, 3, 4, 6, 7, 9, 15, 16 }));
}

TEST(EngineModel, BetterQualitiesCompareGreater)
{
    // The audio quality has a bitrate but no picture size. Its 320 must not lift it above even the
    // 640 by 360 video.
    ZRVideoQuality audio;
    audio.format = Format::M4A;
    audio.bitrate = 320;
    ZRVideoQuality small;
    small.format = Format::MP4;
    small.width = 640;
    small.height = 360;
    // Copied from the small one so that the two videos differ in picture size alone, which leaves
    // size as the only thing that can order them.
    ZRVideoQuality large = small;
    large.width = 1920;
    large.height = 1080;
    const QList<ZRVideoQuality> qualities { large, audio, small };
    EXPECT_EQ(*std::max_element(qualities.begin(), qualities.end()), large);
    EXPECT_EQ(*std::min_element(qualities.begin(), qualities.end()), audio);
    // The label comes from the height: 1920 by 1080 reads as 1080p.
    EXPECT_EQ(large.qualityDescription(), QStringLiteral("1080p"));
}

TEST(EngineModel, LinksAreRecognisedByTheirNameAndServedTypes)
{
    const QString direct = HTTPDirectDownloader::className;
    const QString stream = ZRHLSDownloader::className;
    // The extension is matched without regard to case, and a query after it doesn't matter, as
    // song.mp3?x=1 shows. The scheme counts too: the ftp and file links end in known extensions
    // and still get no kind.
    const struct {
        const char* url;
        QString kind; // empty: not recognised by the link alone
    } cases[] = { { "https://example.org/a/clip.MP4", direct }, { "http://example.org/song.mp3?x=1", direct },
        { "https://example.org/photo.jpeg", direct }, { "https://example.org/watch?v=1", {} },
        { "https://example.org/live.m3u8", stream }, { "ftp://example.org/clip.mp4", {} }, { "file:///tmp/clip.mp4", {} },
        { "file:///tmp/live.m3u8", {} } };
    for (const auto& testCase : cases) {
        const ZRDownloaderClass* kind = ZRDownloader::downloaderClass(QUrl(QString::fromLatin1(testCase.url)));
        // A null result is turned into an empty string, so "no kind" can be compared with the
        // table like any class name.
        EXPECT_EQ(kind ? kind->name : QString(), testCase.kind) << testCase.url;
    }
    // The content type settles what a link can't: text/html leads to the page downloader, although
    // a link such as watch?v=1 matches no kind by itself.
    const struct {
        const char* contentType;
        QString kind;
    } served[] = { { "video/webm", direct }, { "application/vnd.apple.mpegurl", stream }, { "text/html", ZRPageDownloader::className },
        { "application/json", {} } };
    for (const auto& testCase : served) {
        const ZRDownloaderClass* kind = ZRDownloaderRegistry::downloaderClassForContentType(QString::fromLatin1(testCase.contentType));
        EXPECT_EQ(kind ? kind->name : QString(), testCase.kind) << testCase.contentType;
    }
}

TEST(EngineModel, RegisteredKindsAreAskedAfterTheBuiltInOnes)
{
    ZRDownloaderClass pages;
    pages.name = QStringLiteral("TestPageDownloader");
    // Accepts every path on its host, including a.mp4, which the direct downloader claims as well.
    // That overlap is what makes the order of asking visible below.
    pages.handlesURL = [](const QUrl& url) { return url.host() == QLatin1String("pages.test"); };
    pages.create = [](const QUrl& url, const ZRDownloadQualities& q, const ZRServerHints&, QObject* parent) -> ZRDownloader* {
        return new HTTPDirectDownloader(url, q, parent);
    };
    // Registered twice on purpose: the count at the end expects one entry, so a repeated name must
    // not add another.
    ZRDownloaderRegistry::registerDownloaderClass(pages);
    ZRDownloaderRegistry::registerDownloaderClass(pages);
    EXPECT_EQ(ZRDownloader::downloaderClass(QUrl(QStringLiteral("https://pages.test/watch")))->name, pages.name);
    EXPECT_EQ(ZRDownloader::downloaderClass(QUrl(QStringLiteral("https://pages.test/a.mp4")))->name, HTTPDirectDownloader::className);
    EXPECT_EQ(std::count_if(ZRDownloaderRegistry::availableDownloaders().cbegin(), ZRDownloaderRegistry::availableDownloaders().cend(),
                  [&](const ZRDownloaderClass& c) { return c.name == pages.name; }),
        1);
}

TEST(EngineModel, SchedulerFillsFreeSlotsByPriorityThenQueueOrder)
{
    // Owns the downloaders for the length of the test, while the queue holds plain pointers to
    // them in the same order. An index into the priorities is therefore also an index into the
    // queue.
    std::vector<std::unique_ptr<HTTPDirectDownloader>> owned;
    QList<ZRDownloader*> queue;
    const ZRDownloader::Priority priorities[] = { ZRDownloader::Priority::Normal, ZRDownloader::Priority::Manual,
        ZRDownloader::Priority::High, ZRDownloader::Priority::Normal, ZRDownloader::Priority::Low };
    for (const ZRDownloader::Priority priority : priorities) {
        // The size is read before the new element is added, so the addresses run from 0.mp4 to
        // 4.mp4.
        owned.push_back(std::make_unique<HTTPDirectDownloader>(QUrl(QStringLiteral("https://example.org/%1.mp4").arg(owned.size())),
            ZRDownloadQualities::empty()));
        owned.back()->setPriority(priority);
        queue << owned.back().get();
    }
    // Ten slots are more than enough for five downloads, yet only four come back: High (2), the
    // two Normal ones in queue order (0, 3), then Low (4). The Manual one at index 1 is left out
    // even with slots to spare.
    const QList<ZRDownloader*> all = ZRDownloadScheduler::downloadsToStart(queue, 10);
    EXPECT_EQ(all, (QList<ZRDownloader*> { queue[2], queue[0], queue[3], queue[4] }));
    EXPECT_EQ(ZRDownloadScheduler::downloadsToStart(queue, 2), (QList<ZRDownloader*> { queue[2], queue[0] }));
    // With downloads already running only the remaining slots are filled, the high one first.
    EXPECT_EQ(ZRDownloadScheduler::downloadsToStart(queue, 3, 1), (QList<ZRDownloader*> { queue[2], queue[0] }));
    // The third argument is the number already running: three allowed less three running leaves
    // nothing, so even the high one waits.
    EXPECT_EQ(ZRDownloadScheduler::downloadsToStart(queue, 3, 3), QList<ZRDownloader*> {});
    // A high priority late in a long queue still goes first.
    QList<ZRDownloader*> longQueue;
    // Fifty entries of the same normal download come first, putting the high one at index 50. A
    // scheduler that stopped looking once it had two candidates would miss it.
    for (int i = 0; i < 50; ++i)
        longQueue << queue[0];
    longQueue << queue[2];
    EXPECT_EQ(ZRDownloadScheduler::downloadsToStart(longQueue, 2, 0), (QList<ZRDownloader*> { queue[2], queue[0] }));
}

TEST(EngineModel, ASavedDownloaderComesBackWithItsIdentityAndOptions)
{
    HTTPDirectDownloader original(QUrl(QStringLiteral("https://example.org/clip.mp4")), ZRDownloadQualities::empty());
    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("Clip");
    metadata.duration = 12.5;
    metadata.playlistInformation = ZRDownloader::Metadata::PlaylistInformation { 2, 5, QStringLiteral("List"), false };
    original.setMetadata(metadata);
    original.setPriority(ZRDownloader::Priority::High);
    original.setCustomDestinationFolderURL(QUrl::fromLocalFile(QStringLiteral("/tmp/elsewhere")));
    original.setRefererURL(QUrl(QStringLiteral("https://example.org/page")));
    original.setPostprocessingOption(ZRDownloader::PostProcessingOption::Vantile);
    original.setVantilePreset(QStringLiteral("/tmp/presets/Phone.preset"));
    original.setConnectionLimit(2);

    // Through text, as the queue file holds it.
    const QJsonObject saved = QJsonDocument::fromJson(QJsonDocument(original.toJson()).toJson()).object();
    // The caller owns the object fromJson() returns, hence the smart pointer. A null result means
    // the record was refused.
    std::unique_ptr<ZRDownloader> restored(ZRDownloader::fromJson(saved));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->uuid(), original.uuid());
    EXPECT_EQ(restored->url(), original.url());
    EXPECT_EQ(restored->metadata(), metadata);
    EXPECT_EQ(restored->priority(), ZRDownloader::Priority::High);
    EXPECT_EQ(restored->customDestinationFolderURL(), original.customDestinationFolderURL());
    EXPECT_EQ(restored->refererURL(), original.refererURL());
    EXPECT_EQ(restored->selectedQuality(), original.selectedQuality());
    EXPECT_EQ(restored->postprocessingOption(), ZRDownloader::PostProcessingOption::Vantile);
    EXPECT_EQ(restored->vantilePreset(), QStringLiteral("/tmp/presets/Phone.preset"));
    EXPECT_EQ(restored->connectionLimit(), 2);

    // Each record spoils one field and keeps the others well formed: an unknown class, a malformed
    // uuid, a relative address. Any one of them is enough for a null result instead of a
    // half-filled downloader.
    for (const char* damaged : { R"({"class":"NoSuchDownloader","url":"https://a.b/c.mp4","uuid":"6a3c4e9e-8f0e-4d0f-9a55-1f0f6b0b2a11"})",
             R"({"class":"HTTPDirectDownloader","url":"https://a.b/c.mp4","uuid":"not a uuid"})",
             R"({"class":"HTTPDirectDownloader","url":"relative/c.mp4","uuid":"6a3c4e9e-8f0e-4d0f-9a55-1f0f6b0b2a11"})" })
        EXPECT_EQ(ZRDownloader::fromJson(QJsonDocument::fromJson(damaged).object()), nullptr) << damaged;
}

TEST(EngineModel, OperationsOutsideTheirStatesChangeNothing)
{
    // A new downloader is in WaitingToStart, where none of these four calls applies. Besides
    // leaving the state alone, they must record no error, so stop() doesn't mark the download as
    // cancelled here.
    HTTPDirectDownloader waiting(QUrl(QStringLiteral("https://example.org/clip.mp4")), ZRDownloadQualities::empty());
    waiting.pause();
    waiting.resume();
    waiting.stop();
    waiting.restart();
    EXPECT_EQ(waiting.state(), State::WaitingToStart);
    EXPECT_FALSE(waiting.error().has_value());
}

} // namespace
