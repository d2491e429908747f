/*
 * Runs custom integrations against pages from a loopback server, first through
 * CustomIntegrationRunner alone and then through the download queue. The fixture serves two media
 * files, collects the integration log, and offers a blocking run() that turns the runner's
 * finished signal into a return value. Tests judge a run by its links, its error and its log
 * lines, because a refused link next to good ones shows only in the log. The queue tests store an
 * integration in the shared registry, hand a link to ZRDownloadsController and wait until nothing
 * is being prepared. Registry and log handler are shared between tests, so TearDown has to undo
 * both.
 */
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TrovikCore/integration/CustomIntegrationDownloader.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "TrovikCore/integration/CustomIntegrationRunner.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;

// Quick ends, so a test does not wait out the defaults.
const CustomIntegrationRunner::Limits quickLimits { 800, 20000 };

// GoogleTest builds a new instance for each test, so the log starts empty and the server knows
// only the routes of SetUp and of the test itself.
class CustomIntegrationRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.serveBytes(QStringLiteral("/media/clip.mp4"), QByteArray(3000, 'v'), "video/mp4");
        server.serveBytes(QStringLiteral("/media/other.mp4"), QByteArray(2000, 'o'), "video/mp4");
        // The mutex lets a line be appended while loggedLine() reads the list, whichever thread
        // the line is logged from.
        CustomIntegration::Log::shared().setHandler([this](const QString& line) {
            QMutexLocker locker(&mutex);
            logged.append(line);
        });
    }
    void TearDown() override
    {
        // The handler captured a pointer to this fixture, so it has to go before the fixture's
        // members are destroyed.
        CustomIntegration::Log::shared().setHandler(nullptr);
        // An integration left in the registry could take links in a later test: the patterns used
        // here, such as /watch/\d+$, name no host and would match any test's server.
        for (CustomIntegration* integration : CustomIntegrationRegistry::shared().availableIntegrations())
            CustomIntegrationRegistry::shared().removeIntegration(integration);
    }

    // Puts the fragment into the body of a small page, where its script elements run while the
    // page loads. Call it before the run that loads the path.
    void servePage(const QString& path, const QByteArray& body)
    {
        server.serveBytes(path, "<!doctype html><html><head><title>Clips</title></head><body>" + body + "</body></html>", "text/html; charset=utf-8");
    }

    // The integration is not registered, so the queue does not see it; it is only good for handing
    // to a runner. The delay is in seconds, unlike the runner's limits, which are in milliseconds.
    static std::unique_ptr<CustomIntegration> scriptIntegration(const QString& code, int delay = 0)
    {
        auto integration = std::make_unique<CustomIntegration>();
        integration->setName(QStringLiteral("Clips"));
        integration->setCode(code);
        integration->setPostLoadDelay(delay);
        return integration;
    }

    // Turns the event loop until the runner reports, for at most 30 seconds. That is longer than
    // the 20000 ms in quickLimits, so the runner's own cap comes first. If nothing is reported,
    // the expectation fails and an empty Result comes back, which the caller's checks still have
    // to cope with.
    CustomIntegrationRunner::Result run(const CustomIntegration& integration, const QString& path)
    {
        CustomIntegrationRunner runner(integration, server.url(path));
        runner.setLimits(quickLimits);
        std::optional<CustomIntegrationRunner::Result> result;
        // Connected before start(), so that a run which ends at once is not missed.
        QObject::connect(&runner, &CustomIntegrationRunner::finished, [&](const CustomIntegrationRunner::Result& r) { result = r; });
        runner.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
        return result.value_or(CustomIntegrationRunner::Result {});
    }

    // Puts the integration where the queue looks for one whose pattern fits a link. The registry
    // keeps the object, and callers finish setting it up through the pointer before they process a
    // link. Do not delete it; TearDown removes it.
    static CustomIntegration* storedIntegration(const QString& name, const QString& urlRegex)
    {
        CustomIntegration* integration = CustomIntegrationRegistry::shared().addIntegration();
        integration->setName(name);
        integration->setUrlRegex(urlRegex);
        return integration;
    }

    // The downloads a link becomes in `controller`'s queue, not started, once none of them is being prepared.
    QList<ZRDownloader*> queued(ZRDownloadsController& controller, const QString& path, qsizetype count)
    {
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(downloadFolder.path()));
        // Without this the downloads would go on from preparation to fetching, and the tests could
        // not look at them at rest.
        ZREnginePreferences::automaticallyStartsDownloads.set(false);
        controller.processLinks({ server.url(path) }, std::nullopt, ZRDownloader::PostProcessingOption::AsSetInSettings);
        // Count and states are checked together, since either alone could hold too early: one link
        // may sit in the list as a single entry before it has become its two downloads, and a full
        // list may still hold entries being prepared.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<ZRDownloader*> all = controller.downloaders();
            return all.size() == count && std::none_of(all.cbegin(), all.cend(), [](ZRDownloader* d) {
                return d->state() == State::Preparing || d->state() == State::QueuedForPreparation;
            });
        }, 30000));
        return controller.downloaders();
    }

    // Looks through each line since the test began, not just those of the latest run.
    bool loggedLine(const QString& fragment)
    {
        QMutexLocker locker(&mutex);
        return std::any_of(logged.cbegin(), logged.cend(), [&](const QString& line) { return line.contains(fragment); });
    }

    LoopbackHttpServer server;
    QTemporaryDir downloadFolder;
    QMutex mutex;
    QStringList logged;
};

TEST_F(CustomIntegrationRun, AScriptsLinksComeOutCheckedAndResolved)
{
    servePage(QStringLiteral("/watch/1"), "<video data-file='/media/clip.mp4'></video><a id=next href='other.mp4'>next</a>");
    // Six values come back and two links remain. From /watch/1 the path ../media/other.mp4 climbs
    // to the root and becomes /media/other.mp4; the javascript and file links are refused, 42 is
    // no link, and the second file is a repeat. The order of the script is kept.
    const CustomIntegrationRunner::Result result = run(*scriptIntegration(QStringLiteral(
        "const file = document.querySelector('video').dataset.file;\n"
        "return [file, '../media/other.mp4', 'javascript:alert(1)', 'file:///etc/passwd', 42, file]; // repeats count once")),
        QStringLiteral("/watch/1"));
    ASSERT_FALSE(result.error) << result.error->message.toStdString();
    EXPECT_EQ(result.links, (QList { server.url(QStringLiteral("/media/clip.mp4")), server.url(QStringLiteral("/media/other.mp4")) }));
    EXPECT_TRUE(loggedLine(QStringLiteral("Clips: refused a link that is not http or https: javascript:alert(1)")));
    EXPECT_TRUE(loggedLine(QStringLiteral("refused a link that is not http or https: file:///etc/passwd")));
    // The number logged is what is left after refusals and repeats, so 2 and not 6.
    EXPECT_TRUE(loggedLine(QStringLiteral("Clips: the script returned 2 link(s)")));
}

// Each of these runs ends in the same error type, whether the links were refused, the value was an
// object, nothing was returned, the script threw or it did not parse. An empty list of links
// without an error would leave the caller with nothing to act on.
TEST_F(CustomIntegrationRun, WhatGivesNoWebLinkIsAFailure)
{
    servePage(QStringLiteral("/watch/2"), "<p>nothing</p>");
    const struct {
        const char* code;
        const char* says;
    } cases[] = {
        { "return 'javascript:void(0)';", "found no link" },
        { "return ['data:video/mp4;base64,AAAA', 'ftp://example.com/a.mp4'];", "found no link" },
        { "return { url: 'https://example.com/a.mp4' };", "found no link" },
        { "document.title = 'changed';", "found no link" },
        { "throw new Error('no player on this page');", "no player on this page" },
        { "return (", "could not run" },
    };
    for (const auto& testCase : cases) {
        const CustomIntegrationRunner::Result result = run(*scriptIntegration(QString::fromUtf8(testCase.code)), QStringLiteral("/watch/2"));
        EXPECT_TRUE(result.links.isEmpty()) << testCase.code;
        ASSERT_TRUE(result.error) << testCase.code;
        EXPECT_EQ(result.error->type, ZRError::ErrorType::NeedsUserGuidedExtraction) << testCase.code;
        // The reason may stand in the error's message or in the log, so either will do. For the
        // thrown error, the script's own words have to come through.
        EXPECT_TRUE(result.error->message.contains(QString::fromUtf8(testCase.says)) || loggedLine(QString::fromUtf8(testCase.says)))
            << testCase.code << ": " << result.error->message.toStdString();
    }
}

// Reading window.clipFile works only if the script shares the page's own global object.
TEST_F(CustomIntegrationRun, TheScriptRunsAfterItsDelayInsideThePage)
{
    // The page sets its file a moment after it loaded; a delay of three seconds finds it. The
    // moment is long enough that a busy machine does not run the undelayed script after it.
    servePage(QStringLiteral("/watch/late"), "<script>setTimeout(() => { window.clipFile = '/media/clip.mp4'; }, 1500);</script>");
    const CustomIntegrationRunner::Result early = run(*scriptIntegration(QStringLiteral("return window.clipFile;")), QStringLiteral("/watch/late"));
    EXPECT_TRUE(early.links.isEmpty());
    // The page is loaded again and its timer starts over; after three seconds it fired about 1.5
    // seconds ago.
    const CustomIntegrationRunner::Result late = run(*scriptIntegration(QStringLiteral("return window.clipFile;"), 3), QStringLiteral("/watch/late"));
    EXPECT_EQ(late.links, QList { server.url(QStringLiteral("/media/clip.mp4")) });
}

// The pattern is anchored at both ends yet finds /media/other.mp4?part=1, because the scope
// compares only the last path component, other.mp4, without the query. The link itself keeps the
// query. The poster is requested too and must be passed over.
TEST_F(CustomIntegrationRun, DetectionTakesTheFirstMatchingRequest)
{
    servePage(QStringLiteral("/watch/3"), "<img src='/media/poster.jpg'><script>fetch('/media/other.mp4?part=1');</script>");
    server.serveBytes(QStringLiteral("/media/poster.jpg"), QByteArray(10, 'i'), "image/jpeg");
    CustomIntegration integration;
    integration.setName(QStringLiteral("Detect"));
    integration.setExecutionType(CustomIntegration::ExecutionType::resourceDetection);
    integration.setResourceDetectionMatch(QStringLiteral("^other\\.mp4$"));
    integration.setResourceDetectionScope(CustomIntegration::ResourceDetectionScope::lastPathComponent);
    const CustomIntegrationRunner::Result found = run(integration, QStringLiteral("/watch/3"));
    ASSERT_FALSE(found.error) << found.error->message.toStdString();
    EXPECT_EQ(found.links, QList { server.url(QStringLiteral("/media/other.mp4?part=1")) });

    // The same page again, with a pattern that none of its requests meets: the run has to end by
    // itself, without a link.
    integration.setResourceDetectionMatch(QStringLiteral("master\\.m3u8"));
    const CustomIntegrationRunner::Result none = run(integration, QStringLiteral("/watch/3"));
    EXPECT_TRUE(none.links.isEmpty());
    EXPECT_TRUE(loggedLine(QStringLiteral("Detect: no resource matched")));
}

TEST_F(CustomIntegrationRun, ARunEndsOnceAtItsCapOrWhenCancelled)
{
    servePage(QStringLiteral("/watch/slow"), "<p>slow</p>");
    // The integration is a temporary that is gone after this statement, before start(), so the
    // runner must keep what it needs from its constructor on.
    CustomIntegrationRunner slow(*scriptIntegration(QStringLiteral("return '/media/clip.mp4';"), 5), server.url(QStringLiteral("/watch/slow")));
    // The cap of 1500 ms falls well within the script's delay of five seconds, so the script never
    // gets to return its link.
    slow.setLimits({ 500, 1500 });
    int ends = 0;
    std::optional<CustomIntegrationRunner::Result> result;
    QObject::connect(&slow, &CustomIntegrationRunner::finished, [&](const CustomIntegrationRunner::Result& r) {
        ++ends;
        result = r;
    });
    slow.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_TRUE(result->links.isEmpty()) << "the delay outlasts the cap";
    EXPECT_TRUE(loggedLine(QStringLiteral("Clips: the script did not finish in time")));
    // Gives a second ending time to show itself, then cancels a run that is already over. Neither
    // may raise the count above 1.
    QTest::qWait(300);
    slow.cancel();
    EXPECT_EQ(ends, 1) << "a run ends once";

    CustomIntegrationRunner cancelled(*scriptIntegration(QStringLiteral("return '/media/clip.mp4';"), 2), server.url(QStringLiteral("/watch/slow")));
    std::optional<CustomIntegrationRunner::Result> stopped;
    QObject::connect(&cancelled, &CustomIntegrationRunner::finished, [&](const CustomIntegrationRunner::Result& r) { stopped = r; });
    cancelled.start();
    // No event loop turns between this call and the check below, so cancel() has to emit finished
    // before it returns.
    cancelled.cancel();
    ASSERT_TRUE(stopped.has_value());
    ASSERT_TRUE(stopped->error);
    EXPECT_EQ(stopped->error->type, ZRError::ErrorType::Cancelled);
    EXPECT_FALSE(cancelled.isRunning());
}

TEST_F(CustomIntegrationRun, ALinkTakenByAnIntegrationBecomesItsDownloadsInTheQueue)
{
    servePage(QStringLiteral("/show/7"), "<ul><li data-file='/media/clip.mp4'></li><li data-file='/media/other.mp4'></li></ul>");
    CustomIntegration* integration = storedIntegration(QStringLiteral("Show pages"), QStringLiteral("/show/\\d+$"));
    integration->setCode(QStringLiteral("return [...document.querySelectorAll('[data-file]')].map(item => item.dataset.file);"));
    // Left from when it detected resources; a script's links keep the settings' connections.
    integration->setMatchedResourceConnectionLimit(3);

    ZRDownloadsController controller(ZRDownloadsController::Dependencies {});
    // One link becomes two downloads, in the order in which the script returned them.
    const QList<ZRDownloader*> downloads = queued(controller, QStringLiteral("/show/7"), 2);
    ASSERT_EQ(downloads.size(), 2);
    EXPECT_EQ(downloads[0]->downloaderClassName(), CustomIntegrationDownloader::className);
    ASSERT_TRUE(downloads[0]->selectedQuality());
    ASSERT_TRUE(downloads[1]->selectedQuality());
    EXPECT_EQ(downloads[0]->selectedQuality()->url, server.url(QStringLiteral("/media/clip.mp4")));
    EXPECT_EQ(downloads[1]->selectedQuality()->url, server.url(QStringLiteral("/media/other.mp4")));
    EXPECT_FALSE(downloads[0]->error());
    EXPECT_EQ(downloads[0]->metadata().playlistInformation->count, 2) << "the links form a playlist";
    EXPECT_EQ(downloads[0]->connectionLimit(), std::nullopt);
    EXPECT_EQ(downloads[1]->connectionLimit(), std::nullopt);

    // A link no integration takes goes to the built-in kinds as before.
    servePage(QStringLiteral("/about"), "<video src='/media/clip.mp4'></video>");
    controller.processLinks({ server.url(QStringLiteral("/about")) }, std::nullopt, ZRDownloader::PostProcessingOption::AsSetInSettings);
    // Three is the two downloads from before plus this one. Only its arrival is awaited, not its
    // preparation, because just its class is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.downloaders().size() == 3; }, 10000));
    EXPECT_NE(controller.downloaders().last()->downloaderClassName(), CustomIntegrationDownloader::className);
}

// The resource a detecting integration matched is downloaded over no more connections than it allows.
TEST_F(CustomIntegrationRun, WhatADetectingIntegrationFindsKeepsItsConnectionLimit)
{
    servePage(QStringLiteral("/watch/9"), "<script>fetch('/media/other.mp4?part=1');</script>");
    CustomIntegration* integration = storedIntegration(QStringLiteral("Watch pages"), QStringLiteral("/watch/\\d+$"));
    integration->setExecutionType(CustomIntegration::ExecutionType::resourceDetection);
    integration->setResourceDetectionMatch(QStringLiteral("^other\\.mp4$"));
    integration->setResourceDetectionScope(CustomIntegration::ResourceDetectionScope::lastPathComponent);
    integration->setMatchedResourceConnectionLimit(1);

    ZRDownloadsController controller(ZRDownloadsController::Dependencies {});
    const QList<ZRDownloader*> downloads = queued(controller, QStringLiteral("/watch/9"), 1);
    ASSERT_EQ(downloads.size(), 1);
    ZRDownloader* download = downloads.first();
    ASSERT_FALSE(download->error()) << download->error()->message.toStdString();
    ASSERT_TRUE(download->selectedQuality());
    EXPECT_EQ(download->selectedQuality()->url, server.url(QStringLiteral("/media/other.mp4?part=1")));
    // The limit reaches the download because the link came from resource detection; the script
    // test above sets 3 and expects no limit at all.
    EXPECT_EQ(download->connectionLimit(), 1);
}
} // namespace
