#include "delegate/MenuTestsSupport.h"

#include "ZRMainMenu.h"
#include "ZRSettingsMenu.h"
#include "ZRTouchBarController.h"
#include "ZRWindowOpeners.h"

namespace {
class TouchBar : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        ZRTouchBar::setAvailable(true);
    }
    void TearDown() override
    {
        ZRTouchBar::setAvailable(false);
        MenuTest::TearDown();
    }

    static ZRTouchBarControl& control(const QString& identifier)
    {
        ZRTouchBarControl* found = ZRTouchBarController::shared().touchBar()->control(identifier);
        if (!found)
            ADD_FAILURE() << identifier.toStdString();
        return *found;
    }
    static ZRTouchBarControl& postprocessing() { return control(ZRTouchBarController::postprocessingIdentifier); }
    static ZRTouchBarControl& startPauseStop() { return control(ZRTouchBarController::startPauseStopIdentifier); }

    static QStringList labels(const ZRTouchBarControl& segmented)
    {
        QStringList texts;
        for (const ZRTouchBarControl::Segment& segment : segmented.segments())
            texts.append(segment.label);
        return texts;
    }

    static QList<ZRDownloader::State> states(const QList<HubTestDownloader*>& downloaders)
    {
        QList<ZRDownloader::State> result;
        for (const HubTestDownloader* downloader : downloaders)
            result.append(downloader->state());
        return result;
    }
};

using State = ZRDownloader::State;
} // namespace

TEST_F(TouchBar, NoneWithoutATouchBar)
{
    ZRTouchBar::setAvailable(false);
    EXPECT_EQ(ZRTouchBarController::shared().touchBar(), nullptr);
    // Syncing with no touch bar is harmless.
    delegate->_updateSettingsMenuAndTouchBar();
}

TEST_F(TouchBar, ItemsInOrderAndOnlyKnownIdentifiers)
{
    ZRTouchBar* bar = ZRTouchBarController::shared().touchBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, ZRTouchBarController::shared().touchBar());
    EXPECT_EQ(bar->defaultItemIdentifiers(), (QStringList { "StartPauseStop", ZRTouchBar::flexibleSpaceIdentifier, "Postprocessing",
                                                 ZRTouchBar::flexibleSpaceIdentifier, "Clear", "History" }));
    EXPECT_EQ(bar->item(QStringLiteral("Volume")), nullptr);
    EXPECT_EQ(bar->item(QStringLiteral("Clear")), bar->item(QStringLiteral("Clear")));

    const ZRTouchBarControl& start = startPauseStop();
    EXPECT_EQ(start.trackingMode(), ZRTouchBarControl::TrackingMode::Momentary);
    ASSERT_EQ(start.segmentCount(), 2);
    EXPECT_EQ(start.segments().at(0).imageName, QStringLiteral("PlayTouchBar"));
    EXPECT_EQ(start.segments().at(1).imageName, QStringLiteral("StopTouchBar"));
    EXPECT_EQ(start.segments().at(0).accessibilityLabel, QStringLiteral("Start"));
    EXPECT_EQ(start.segments().at(1).accessibilityLabel, QStringLiteral("Stop"));
    EXPECT_TRUE(start.isAccessibilityElement());

    EXPECT_EQ(control(QStringLiteral("Clear")).imageName(), QStringLiteral("ClearTouchBar"));
    EXPECT_EQ(control(QStringLiteral("Clear")).accessibilityTitle(), QStringLiteral("Remove Finished Downloads"));
    EXPECT_EQ(control(QStringLiteral("History")).imageName(), QStringLiteral("HistoryTouchBar"));
    EXPECT_EQ(control(QStringLiteral("History")).accessibilityTitle(), QStringLiteral("Show History"));
}

TEST_F(TouchBar, PostprocessingSegmentsWithoutTheConversionProgram)
{
    // Custom script has no segment: a new control shows the first, a later sync none.
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::CustomScript);
    EXPECT_EQ(labels(postprocessing()), (QStringList { "None", "MP4", "Audio" }));
    EXPECT_EQ(postprocessing().trackingMode(), ZRTouchBarControl::TrackingMode::SelectOne);
    EXPECT_EQ(postprocessing().selectedSegment(), 0);
    delegate->_updateSettingsMenuAndTouchBar();
    EXPECT_EQ(postprocessing().selectedSegment(), -1);
    EXPECT_TRUE(ZRMainMenu::of(*delegate).settingsMenu().item(105)->isChecked());
}

TEST_F(TouchBar, PostprocessingSegmentsWithTheConversionProgram)
{
    installConversionProgram();
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::Vantile);
    EXPECT_EQ(labels(postprocessing()), (QStringList { "None", "MP4", "Audio", "Vantile" }));
    EXPECT_EQ(postprocessing().selectedSegment(), 3);
}

TEST_F(TouchBar, ChoosingASegmentSetsThePostprocessingWithoutConfirmation)
{
    postprocessing().press(1);
    EXPECT_EQ(ZREnginePreferences::postprocessingPreference.get(), ZRPostprocessingPreference::MP4);
    EXPECT_TRUE(ZRMainMenu::of(*delegate).settingsMenu().item(102)->isChecked());
    EXPECT_EQ(noticeCount(), 0);
}

TEST_F(TouchBar, ChoosingTheConversionWithoutAPresetWarnsAndKeepsTheOldValue)
{
    installConversionProgram();
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::AudioOnly);
    postprocessing().press(3);
    EXPECT_EQ(ZREnginePreferences::postprocessingPreference.get(), ZRPostprocessingPreference::AudioOnly);
    ASSERT_EQ(noticeCount(), 1);
    EXPECT_EQ(shown.at(0).message, QStringLiteral("No Vantile preset set."));
    // The control goes back to what is applied.
    EXPECT_EQ(postprocessing().selectedSegment(), 2);
}

TEST_F(TouchBar, PlayPausesWhatRunsAndElseStartsOnlyTheFirstWaiting)
{
    const QList<HubTestDownloader*> queue = { enqueue(State::Finished), enqueue(State::WaitingToStart), enqueue(State::Downloading),
        enqueue(State::Paused), enqueue(State::WaitingToStart) };

    startPauseStop().press(0);
    EXPECT_EQ(states(queue), (QList<State> { State::Finished, State::WaitingToStart, State::Paused, State::Paused, State::WaitingToStart }));
    EXPECT_EQ(startPauseStop().selectedSegment(), -1);

    startPauseStop().press(0);
    EXPECT_EQ(states(queue), (QList<State> { State::Finished, State::Downloading, State::Paused, State::Paused, State::WaitingToStart }));
}

TEST_F(TouchBar, StopEndsOnlyActiveDownloads)
{
    const QList<HubTestDownloader*> queue = { enqueue(State::WaitingToStart), enqueue(State::Paused), enqueue(State::Postprocessing),
        enqueue(State::Downloading) };
    startPauseStop().press(1);
    EXPECT_EQ(states(queue), (QList<State> { State::WaitingToStart, State::Paused, State::Finished, State::Finished }));
    EXPECT_EQ(queue.at(3)->error()->type, ZRError::ErrorType(13));

    // With nothing active it changes nothing.
    startPauseStop().press(1);
    EXPECT_EQ(states(queue), (QList<State> { State::WaitingToStart, State::Paused, State::Finished, State::Finished }));
}

TEST_F(TouchBar, ClearRemovesFinishedDownloadsAndHistoryOpensItsWindow)
{
    enqueue(State::Finished);
    HubTestDownloader* failed = enqueue(State::Finished, true);
    enqueue(State::WaitingToStart);

    control(QStringLiteral("Clear")).press();
    EXPECT_EQ(ZRDownloadsController::shared().numberOfDownloaders(), 2);
    EXPECT_FALSE(ZRDownloadsController::shared().index(failed) == std::nullopt);

    int opened = 0;
    ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::History, [&] { ++opened; });
    control(QStringLiteral("History")).press();
    EXPECT_EQ(opened, 1);
    ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::History, nullptr);
}
