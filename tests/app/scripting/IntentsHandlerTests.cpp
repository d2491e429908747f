/*
 * Runs DownloadURLsHandler on intents built in memory and checks two things: the response code,
 * and what a recording engine was handed. Links with a downloader are expected as a batch in
 * addedBatches, the rest as a single entry in processCalls. An answer of Success goes with nothing
 * handed on for processing, InProgress with at least one link still there. The fixture clears the
 * preferences and installs an engine before a test body runs, so the expectations start from known
 * settings.
 */
#include "app/DelegateTestDoubles.h"
#include "app/IntakeRecordingEngine.h"

#include "TestEnvironment.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLog.h"
#include "utils/scripting/DownloadURLsHandler.h"

#include <gtest/gtest.h>

namespace {
using Code = ZRDownloadURLsIntentResponseCode;
using Option = ZRDownloader::PostProcessingOption;

QUrl link(const char* path) { return QUrl(QStringLiteral("http://127.0.0.1:9/") + QLatin1String(path)); }

class IntentsHandler : public ::testing::Test {
protected:
    // A test that installs another engine has to assign this pointer again, as the case loop below
    // does, so that its expectations read the engine then in place.
    void SetUp() override
    {
        clearPreferences();
        ClipDownloader::registerClass();
        engine = &IntakeRecordingEngine::install();
    }

    // ASSERT_TRUE leaves this helper but not the calling test: a failed insert is reported, and
    // the test then runs on without the record.
    static void markDownloaded(const QUrl& url)
    {
        ZRCompletedDownloadRecord record;
        record.url = url;
        record.title = QStringLiteral("done before");
        ASSERT_TRUE(ZRCompletedDownloadsController::shared().addRecord(record));
    }

    // The callback writes to locals by reference, so it must run before handle() returns. Counting
    // the calls catches a completion that is late, missing or repeated. If it never ran, the empty
    // optional turns into Unspecified, a code no test here expects.
    static Code handle(const ZRDownloadURLsIntent& intent)
    {
        std::optional<Code> code;
        int calls = 0;
        DownloadURLsHandler().handle(intent, [&](const ZRDownloadURLsIntentResponse& response) {
            code = response.code;
            ++calls;
        });
        EXPECT_EQ(calls, 1) << "the completion runs once, before returning";
        return code.value_or(Code::Unspecified);
    }

    // Calls are not counted here; a missing completion still shows up as Unspecified.
    static Code handle(const ZRDownloadURLsInTextIntent& intent)
    {
        std::optional<Code> code;
        DownloadURLsHandler().handle(intent, [&](const ZRDownloadURLsInTextIntentResponse& response) { code = response.code; });
        return code.value_or(Code::Unspecified);
    }

    IntakeRecordingEngine* engine = nullptr;
};

TEST_F(IntentsHandler, LinksWithADownloaderAreQueuedWithTheIntentsChoices)
{
    const QUrl folder = QUrl::fromLocalFile(TestEnvironment::current().homeDir());
    // The raw value 3 must come out as AudioOnly. Both links have a downloader, so nothing is left
    // to process and the answer is Success.
    EXPECT_EQ(handle(ZRDownloadURLsIntent { QList<QUrl> { link("a.clip"), link("b.clip") }, 3, folder }), Code::Success);

    ASSERT_EQ(engine->addedBatches.size(), 1);
    EXPECT_EQ(engine->addedURLs(), (QList<QUrl> { link("a.clip"), link("b.clip") }));
    for (const ZRDownloader* downloader : engine->addedBatches.constFirst()) {
        EXPECT_EQ(downloader->postprocessingOption(), Option::AudioOnly) << "the value is taken as it is";
        EXPECT_EQ(downloader->customDestinationFolderURL(), folder);
    }
    EXPECT_TRUE(engine->processCalls.isEmpty());
}

// The engine gets every link not made into a download, skipped ones included, in link order.
TEST_F(IntentsHandler, WhatIsNotQueuedGoesToTheEngineInOrder)
{
    struct Case {
        const char* name;
        bool skipDuplicates;
        QList<QUrl> links;
        QList<QUrl> added;
        QList<QUrl> processed;
        Code code;
    };
    // In "mixed", page has no downloader, new.clip is queued, and old.clip is in the history while
    // skipping is on. So the engine gets page and old.clip, in that order, and the answer is
    // InProgress. A skipped link standing alone, as in "only downloaded", causes no process call
    // and counts as Success.
    const QList<Case> cases {
        { "downloaded and classless", true, { link("old.clip"), link("page") }, {}, { link("old.clip"), link("page") }, Code::InProgress },
        { "mixed", true, { link("page"), link("new.clip"), link("old.clip") }, { link("new.clip") }, { link("page"), link("old.clip") },
            Code::InProgress },
        { "only downloaded", true, { link("old.clip") }, {}, {}, Code::Success },
        { "duplicates allowed", false, { link("old.clip"), link("page") }, { link("old.clip") }, { link("page") }, Code::InProgress },
    };
    // Recorded once for all cases; the loop varies just the preference, the engine and the links.
    markDownloaded(link("old.clip"));
    const QUrl folder = QUrl::fromLocalFile(TestEnvironment::current().root());
    for (const Case& testCase : cases) {
        ZREnginePreferences::skipDuplicateDownloads.set(testCase.skipDuplicates);
        engine = &IntakeRecordingEngine::install();
        EXPECT_EQ(handle(ZRDownloadURLsIntent { testCase.links, 2, folder }), testCase.code) << testCase.name;
        // The batch count is checked apart from the URLs, because addedURLs() gives the same empty
        // list for no batch and for an empty one.
        EXPECT_EQ(engine->addedBatches.size(), 1) << testCase.name << ": the queue is always asked, even with nothing";
        EXPECT_EQ(engine->addedURLs(), testCase.added) << testCase.name;
        if (testCase.processed.isEmpty()) {
            EXPECT_TRUE(engine->processCalls.isEmpty()) << testCase.name;
            continue;
        }
        // Must stop the test on failure, since the next lines index the first call.
        ASSERT_EQ(engine->processCalls.size(), 1) << testCase.name;
        EXPECT_EQ(engine->processCalls[0].links, testCase.processed) << testCase.name;
        EXPECT_EQ(engine->processCalls[0].destination, folder) << testCase.name;
        EXPECT_EQ(engine->processCalls[0].postprocessing, Option::MP4) << testCase.name;
    }
}

TEST_F(IntentsHandler, AnIntentWithoutLinksOrTextFails)
{
    // A missing list and an empty one are treated alike. Here not even an empty batch reaches the
    // queue, unlike the case above where all links were skipped.
    EXPECT_EQ(handle(ZRDownloadURLsIntent { std::nullopt, 0, std::nullopt }), Code::Failure);
    EXPECT_EQ(handle(ZRDownloadURLsIntent { QList<QUrl> {}, 0, std::nullopt }), Code::Failure);
    EXPECT_EQ(handle(ZRDownloadURLsInTextIntent { std::nullopt, 0, std::nullopt }), Code::Failure);
    EXPECT_TRUE(engine->addedBatches.isEmpty());
    EXPECT_TRUE(engine->processCalls.isEmpty());
}

TEST_F(IntentsHandler, TextIsSearchedForLinks)
{
    EXPECT_EQ(handle(ZRDownloadURLsInTextIntent { QStringLiteral("nothing to see here"), 1, std::nullopt }), Code::Success)
        << "a text without links is not a failure";
    EXPECT_TRUE(engine->addedURLs().isEmpty());
    EXPECT_TRUE(engine->processCalls.isEmpty());

    // The full stop ending the sentence must not become part of the link. With it the path would
    // end in ".clip." and the comparison with a.clip would fail.
    const QString text = QStringLiteral("first http://127.0.0.1:9/page then http://127.0.0.1:9/a.clip.");
    EXPECT_EQ(handle(ZRDownloadURLsInTextIntent { text, 1, std::nullopt }), Code::InProgress);
    EXPECT_EQ(engine->addedURLs(), QList<QUrl> { link("a.clip") });
    ASSERT_EQ(engine->processCalls.size(), 1);
    EXPECT_EQ(engine->processCalls[0].links, QList<QUrl> { link("page") });
    EXPECT_EQ(engine->processCalls[0].destination, std::nullopt);
    EXPECT_EQ(engine->processCalls[0].postprocessing, Option::None);
}

TEST_F(IntentsHandler, AnUnknownPostprocessingValueQueuesNothing)
{
    // The intent holds one link of either kind, so both routes into the engine are shown to stay
    // closed. The log capture is new for each value, which ties the message to the value just
    // tried; the engine is kept, so the checks after the loop cover both.
    for (const int value : { -1, 6 }) {
        ZRLogCapture log;
        EXPECT_EQ(handle(ZRDownloadURLsIntent { QList<QUrl> { link("a.clip"), link("page") }, value, std::nullopt }), Code::Failure);
        EXPECT_TRUE(log.contains(QStringLiteral("unknown postprocessing value %1").arg(value))) << log.lines().join('\n').toStdString();
    }
    EXPECT_TRUE(engine->addedBatches.isEmpty());
    EXPECT_TRUE(engine->processCalls.isEmpty());
}
} // namespace
