#include "table_view/RowTestSupport.h"

#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadCollectionViewItemSubviews.h"
#include "ui/main_window/table_view/ZRDownloadQualitiesPopUp.h"

#include <QListView>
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

QStringList choices(const QComboBox& popUp)
{
    QStringList result;
    for (int i = 1; i < popUp.count(); ++i)
        result << popUp.itemText(i);
    return result;
}
} // namespace

TEST(RowQualitiesPopUp, BestFirstEnabledOnlyWhileWaitingAndLoadingUntilQualitiesExist)
{
    RowTestQueue queue;
    ZRDownloadCollectionViewItem row;
    RowTestDownloader* downloader = queue.add();
    downloader->putInState(State::Preparing);
    row.setDownloader(downloader);
    row.mouseEntered();
    QComboBox& popUp = *row.qualitiesPopUpButton();
    ASSERT_EQ(popUp.count(), 1);
    EXPECT_EQ(popUp.itemText(0), "Loading...");
    EXPECT_FALSE(popUp.isEnabled());

    const ZRVideoQuality small = titled(Format::MP4, 640, 360, "360p");
    const ZRVideoQuality large = titled(Format::MP4, 1920, 1080, "1080p");
    const ZRVideoQuality audio = titled(Format::M4A, 0, 0, "128 kbit/s", 128);
    downloader->offer({ { small, audio, large }, {} });
    downloader->setSelectedQuality(small);
    downloader->putInState(State::WaitingToStart);
    row._reloadQualitiesPopUpButton();
    EXPECT_TRUE(popUp.isEnabled());
    EXPECT_EQ(popUp.currentText(), "MP4 - 640x360");
    EXPECT_EQ(choices(popUp), (QStringList { "1080p [MP4]", "360p [MP4]", "128 kbit/s [M4A]" }));
    EXPECT_EQ(popUp.itemData(2, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(popUp.itemData(1, Qt::CheckStateRole).toInt(), Qt::Unchecked);

    popUp.activated(1);
    EXPECT_EQ(downloader->selectedQuality(), large);
    EXPECT_EQ(popUp.currentIndex(), 0) << "the pop-up keeps showing its title";

    for (const State state : { State::Preparing, State::QueuedForPreparation, State::Paused, State::Downloading, State::Postprocessing }) {
        downloader->putInState(state);
        row._reloadQualitiesPopUpButton();
        EXPECT_FALSE(popUp.isEnabled()) << int(state);
        popUp.activated(3);
        EXPECT_EQ(downloader->selectedQuality(), large) << "no change once the download left the wait";
    }
}

TEST(RowQualitiesPopUp, SummaryTitleParts)
{
    using ZRDownloadQualitiesPopUp::summaryTitle;
    EXPECT_EQ(summaryTitle(std::nullopt), "");
    EXPECT_EQ(summaryTitle(titled(Format::WebM, 0, 0, "x")), "WebM") << "no size part without a width";
    EXPECT_EQ(summaryTitle(titled(Format::M4A, 0, 0, "x", 160)), "M4A - 160kbit");
    EXPECT_EQ(summaryTitle(titled(Format::M4A, 0, 0, "x", 0)), "M4A");
    EXPECT_EQ(summaryTitle(titled(Format::MP4, 1280, 720, "x", 999)), "MP4 - 1280x720") << "video never shows a bitrate";
}
