/*
 * Calls the two scripting commands directly, without a bus, and checks their integer answers.
 * Start is judged by the states it leaves in the shared downloads queue, which the tests fill with
 * downloads staged in fixed states. Opening links from a text is judged by what reaches the
 * recording engine. The queue outlives a single test, so the fixture empties it before the body
 * runs.
 */
#include "app/DelegateTestDoubles.h"
#include "main_window/HubTestsSupport.h"
#include "app/IntakeRecordingEngine.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "utils/scripting/ZROpenAllURLsInTextCommand.h"
#include "utils/scripting/ZRStartCommand.h"

#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;

// A download held in whatever state the test puts it.
ZRDownloader* staged(State state)
{
    // Finished is reached through end(), the other states are set directly. The tests pass the
    // returned pointer straight to the queue.
    auto* downloader = new HubTestDownloader;
    if (state == State::Finished)
        downloader->end();
    else
        downloader->putInState(state);
    return downloader;
}

class ScriptingCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearPreferences();
        // Switched off before downloads are added, so that a change of state can be put down to
        // the command under test.
        ZREnginePreferences::automaticallyStartsDownloads.set(false);
        engine = &IntakeRecordingEngine::install();
        emptyQueue();
    }

    static void emptyQueue() { ZRDownloadsController::shared().removeDownloaders(ZRDownloadsController::shared().downloaders()); }

    // Lists the states in queue order, so one comparison shows both which download changed and
    // that its neighbours did not.
    static QList<State> queueStates()
    {
        QList<State> states;
        for (const ZRDownloader* downloader : ZRDownloadsController::shared().downloaders())
            states.append(downloader->state());
        return states;
    }

    IntakeRecordingEngine* engine = nullptr;
};

TEST_F(ScriptingCommands, StartOnAnEmptyQueueAnswersMinusOne)
{
    EXPECT_EQ(ZRStartCommand().performDefaultImplementation(), -1);
}

TEST_F(ScriptingCommands, StartStartsOnlyTheFirstWaitingDownload)
{
    // The finished and paused entries come first and must be passed over. The third entry starts,
    // the fourth keeps waiting, and the answer is 1.
    ZRDownloadsController::shared().addDownloaders({ staged(State::Finished),
        staged(State::Paused), staged(State::WaitingToStart),
        staged(State::WaitingToStart) });
    EXPECT_EQ(ZRStartCommand().performDefaultImplementation(), 1);
    EXPECT_EQ(queueStates(), (QList<State> { State::Finished, State::Paused, State::Downloading, State::WaitingToStart }));
}

TEST_F(ScriptingCommands, StartWaitsWhileADownloadIsInProgress)
{
    for (const State running : { State::Downloading, State::Postprocessing }) {
        // Without this the running download of the first round would still block the second, and
        // Postprocessing would not be tested by itself.
        emptyQueue();
        ZRDownloadsController::shared().addDownloaders(
            { staged(running), staged(State::WaitingToStart) });
        EXPECT_EQ(ZRStartCommand().performDefaultImplementation(), 0);
        EXPECT_EQ(queueStates(), (QList<State> { running, State::WaitingToStart })) << "nothing more is started";
    }
}

TEST_F(ScriptingCommands, StartWithNothingWaitingAnswersZero)
{
    ZRDownloadsController::shared().addDownloaders(
        { staged(State::Finished), staged(State::Paused) });
    // Zero means that the queue has entries but none was started, here as well as while another
    // download runs; -1 is the answer for an empty queue.
    EXPECT_EQ(ZRStartCommand().performDefaultImplementation(), 0);
    EXPECT_EQ(queueStates(), (QList<State> { State::Finished, State::Paused }));
}

TEST_F(ScriptingCommands, OpenAllURLsInTextNeedsATextWithLinks)
{
    struct Case {
        const char* name;
        QVariantMap arguments;
    };
    // The last case holds a perfectly good link under the wrong key, so its 0 shows that the text
    // is looked up as "inText".
    const QList<Case> cases {
        { "no argument", {} },
        { "not text", { { QStringLiteral("inText"), 42 } } },
        { "no links", { { QStringLiteral("inText"), QStringLiteral("just words, www and dots.") } } },
        { "other key", { { QStringLiteral("text"), QStringLiteral("http://127.0.0.1:9/a") } } },
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(ZROpenAllURLsInTextCommand(testCase.arguments).performDefaultImplementation(), 0) << testCase.name;
    // One engine serves all the cases, so this single check covers the whole loop.
    EXPECT_TRUE(engine->processCalls.isEmpty());
}

TEST_F(ScriptingCommands, OpenAllURLsInTextHandsTheLinksOverAsSetInSettings)
{
    const QVariantMap arguments { { QStringLiteral("inText"), QStringLiteral("a http://127.0.0.1:9/a b http://127.0.0.1:9/a.clip") } };
    // Two links still give the answer 1, and they arrive together in one call, in the order of the
    // text.
    EXPECT_EQ(ZROpenAllURLsInTextCommand(arguments).performDefaultImplementation(), 1);
    ASSERT_EQ(engine->processCalls.size(), 1);
    EXPECT_EQ(engine->processCalls[0].links,
        (QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/a")), QUrl(QStringLiteral("http://127.0.0.1:9/a.clip")) }))
        << "every link goes to the engine, also one a downloader would take";
    EXPECT_EQ(engine->processCalls[0].destination, std::nullopt);
    EXPECT_EQ(engine->processCalls[0].postprocessing, ZRDownloader::PostProcessingOption::AsSetInSettings);
    EXPECT_TRUE(engine->addedBatches.isEmpty());
}
} // namespace
