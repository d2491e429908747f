/*
 * Tests the quality pop-up of a download row and the summary text on its button. Qualities offered
 * and selected on the downloader reach the button and its menu through
 * _reloadQualitiesPopUpButton(), which the test calls after later changes of state; a triggered
 * menu action goes the other way and changes the downloader's selection. That second path works
 * only while the download waits to start.
 */
#include "table_view/RowTestSupport.h"

#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadCollectionViewItemSubviews.h"
#include "ui/main_window/table_view/ZRDownloadQualitiesPopUp.h"
#include "ui/main_window/table_view/ZRRichMenuAction.h"

#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;
using Format = ZRVideoQuality::Format;

ZRVideoQuality titled(Format format, int width, int height, const QString& title, int bitrate = 0)
{
    ZRVideoQuality quality = rowTestQuality(format, width, height);
    quality.bitrate = bitrate;
    quality.titleParts = { { title, false }, { ZRVideoQuality::stringValue(format), true } };
    return quality;
}

QStringList choices(const QToolButton& popUp)
{
    // A button with no menu and one with an empty menu both give an empty list.
    return popUp.menu() ? rowMenuTitles(*popUp.menu()) : QStringList();
}

// Needs a menu with more than `index` actions.
QAction* choice(const QToolButton& popUp, int index) { return popUp.menu()->actions().at(index); }
} // namespace

TEST(RowQualitiesPopUp, BestFirstEnabledOnlyWhileWaitingAndLoadingUntilQualitiesExist)
{
    RowTestQueue queue;
    ZRDownloadCollectionViewItem row;
    RowTestDownloader* downloader = queue.add();
    downloader->putInState(State::Preparing);
    row.setDownloader(downloader);
    row.mouseEntered();
    QToolButton& popUp = *row.qualitiesPopUpButton();
    EXPECT_EQ(popUp.text(), "Loading...");
    EXPECT_TRUE(choices(popUp).isEmpty());
    EXPECT_FALSE(popUp.isEnabled());

    const ZRVideoQuality small = titled(Format::MP4, 640, 360, "360p");
    const ZRVideoQuality large = titled(Format::MP4, 1920, 1080, "1080p");
    const ZRVideoQuality audio = titled(Format::M4A, 0, 0, "128 kbit/s", 128);
    // The offered order is 360p, audio, 1080p; the menu has to show 1080p, 360p, audio, so index 0
    // is `large` and index 2 is `audio`.
    downloader->offer({ { small, audio, large }, {} });
    downloader->setSelectedQuality(small);
    downloader->putInState(State::WaitingToStart);
    row._reloadQualitiesPopUpButton();
    EXPECT_TRUE(popUp.isEnabled());
    EXPECT_EQ(popUp.text(), "MP4 - 640x360");
    EXPECT_EQ(choices(popUp), (QStringList { "1080p [MP4]", "360p [MP4]", "128 kbit/s [M4A]" }));
    EXPECT_TRUE(choice(popUp, 1)->isChecked());
    EXPECT_FALSE(choice(popUp, 0)->isChecked());
    EXPECT_TRUE(dynamic_cast<ZRRichMenuAction*>(choice(popUp, 0))) << "the format is drawn as a badge";

    choice(popUp, 0)->trigger();
    EXPECT_EQ(downloader->selectedQuality(), large);

    for (const State state : { State::Preparing, State::QueuedForPreparation, State::Paused, State::Downloading, State::Postprocessing }) {
        downloader->putInState(state);
        row._reloadQualitiesPopUpButton();
        EXPECT_FALSE(popUp.isEnabled()) << int(state);
        // Triggers the audio entry directly, since a disabled button does not stop its menu's
        // actions from being triggered in code; the selection has to stay at `large`.
        choice(popUp, 2)->trigger();
        EXPECT_EQ(downloader->selectedQuality(), large) << "no change once the download left the wait";
    }
}

TEST(RowQualitiesPopUp, SummaryTitleParts)
{
    using ZRDownloadQualitiesPopUp::summaryTitle;
    // The format comes first, followed by the size for a video with a width, or by the bitrate for
    // audio when it is not 0.
    EXPECT_EQ(summaryTitle(std::nullopt), "");
    EXPECT_EQ(summaryTitle(titled(Format::WebM, 0, 0, "x")), "WebM") << "no size part without a width";
    EXPECT_EQ(summaryTitle(titled(Format::M4A, 0, 0, "x", 160)), "M4A - 160kbit");
    EXPECT_EQ(summaryTitle(titled(Format::M4A, 0, 0, "x", 0)), "M4A");
    EXPECT_EQ(summaryTitle(titled(Format::MP4, 1280, 720, "x", 999)), "MP4 - 1280x720") << "video never shows a bitrate";
}
