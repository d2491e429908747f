/*
 * Tests the options that replace a row's status label while the pointer is over it, and the
 * postprocessing menu behind them. A test binds a download, sends a synthetic enter event to the
 * row's root view, reads or triggers menu items and sends a leave event. A triggered item writes
 * to the download, whose change then shows in the row's labels. The menu's content depends on the
 * download, on global preferences and on whether the conversion program and its presets are found,
 * so tests enter again after changing one of these.
 */
#include "table_view/RowTestSupport.h"

#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadCollectionViewItemSubviews.h"
#include "ui/main_window/table_view/ZRDownloadPostprocessingMenu.h"
#include "ui/main_window/table_view/ZRDownloadRowMenu.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <gtest/gtest.h>
#include <functional>

namespace {
using State = ZRDownloader::State;
using Option = ZRDownloader::PostProcessingOption;
using Format = ZRVideoQuality::Format;
using Preference = ZRPostprocessingPreference;



// Members are destroyed in reverse order, so the row goes before the queue that holds the download
// it is bound to. Keep queue declared first.
class RowHoverOptions : public ::testing::Test {
protected:
    RowTestQueue queue;
    ZRDownloadCollectionViewItem row;

    // The download is arranged before it is bound, so the row meets the finished setup in
    // setDownloader() and not as a series of events. Calling it again rebinds the same row to a
    // new download.
    RowTestDownloader* bound(const std::function<void(RowTestDownloader&)>& arrange = {})
    {
        RowTestDownloader* downloader = queue.add();
        if (arrange)
            arrange(*downloader);
        row.setDownloader(downloader);
        return downloader;
    }
    // The event is sent straight to the root view, so the tests need neither a shown window nor
    // the real pointer. sendEvent() delivers at once, and the result can be checked on the next
    // line.
    void enter()
    {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(row.rootView(), &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(row.rootView(), &event);
    }
    // Dereferences the button's menu without a check, so the button must already have one; the
    // tests call enter() first.
    QMenu& postprocessingMenu() { return *row.postprocessingPopUpButton()->menu(); }
};

// The complete menu in its order, without the preset item. Tests that expect this item append a
// separator, written as "-", and its title.
const QStringList optionTitles { "As Set in Settings", "No Postprocessing", "Convert to MP4", "Audio Only", "Send to Vantile", "Run Custom Script" };
} // namespace

TEST_F(RowHoverOptions, ShownWhileThePointerIsInsideAnUnfinishedDownloadWithoutError)
{
    const struct {
        const char* name;
        std::function<void(RowTestDownloader&)> arrange;
        bool shown;
    } cases[] = {
        { "preparing", [](RowTestDownloader& d) { d.putInState(State::Preparing); }, true },
        { "waiting", [](RowTestDownloader&) {}, true },
        { "queued for preparation", [](RowTestDownloader& d) { d.putInState(State::QueuedForPreparation); }, true },
        { "paused", [](RowTestDownloader& d) { d.start(); d.pause(); }, true },
        { "downloading", [](RowTestDownloader& d) { d.start(); }, true },
        { "converting", [](RowTestDownloader& d) { d.putInState(State::Postprocessing); }, true },
        { "finished", [](RowTestDownloader& d) { d.end(); }, false },
        { "failed", [](RowTestDownloader& d) { d.endWith(ZRError::ErrorType::NotFound); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        bound(testCase.arrange);
        enter();
        EXPECT_EQ(row.areHoverOptionsVisible(), testCase.shown);
        // The status label and the options share one place: when one is visible the other has to
        // be hidden, in both directions.
        EXPECT_EQ(row.statusLabel()->isHidden(), testCase.shown);
        if (testCase.shown)
            EXPECT_EQ(rowMenuTitles(postprocessingMenu()), optionTitles) << "all options in every unfinished state";
        // Leaving at the end of each pass also makes the next case start from hidden options, so a
        // visible result comes from its own enter().
        leave();
        EXPECT_FALSE(row.areHoverOptionsVisible());
        EXPECT_FALSE(row.statusLabel()->isHidden());
    }
}

TEST_F(RowHoverOptions, ThePopUpsTitleSaysWhatWillHappen)
{
    // An explicit option decides the title whatever the preference says, as the first row shows
    // with None against MP4. With AsSetInSettings the preference is resolved to the same titles,
    // and audio goes one step further, to the audio format: MP3 gives "MP3", the source format
    // gives "Audio".
    const struct {
        Option option;
        Preference preference;
        AudioFormatPreference audio;
        const char* title;
    } cases[] = {
        { Option::None, Preference::MP4, AudioFormatPreference::M4A, "No Postprocessing" },
        { Option::MP4, Preference::None, AudioFormatPreference::M4A, "MP4" },
        { Option::AudioOnly, Preference::None, AudioFormatPreference::M4A, "M4A" },
        { Option::AudioOnly, Preference::None, AudioFormatPreference::MP3, "MP3" },
        { Option::AudioOnly, Preference::None, AudioFormatPreference::SourceFormat, "Audio" },
        { Option::Vantile, Preference::None, AudioFormatPreference::M4A, "Send to Vantile" },
        { Option::CustomScript, Preference::None, AudioFormatPreference::M4A, "Custom" },
        { Option::AsSetInSettings, Preference::None, AudioFormatPreference::M4A, "No Postprocessing" },
        { Option::AsSetInSettings, Preference::MP4, AudioFormatPreference::M4A, "MP4" },
        { Option::AsSetInSettings, Preference::AudioOnly, AudioFormatPreference::SourceFormat, "Audio" },
        { Option::AsSetInSettings, Preference::AudioOnly, AudioFormatPreference::MP3, "MP3" },
        { Option::AsSetInSettings, Preference::Vantile, AudioFormatPreference::M4A, "Send to Vantile" },
        { Option::AsSetInSettings, Preference::CustomScript, AudioFormatPreference::M4A, "Custom" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.title);
        ZREnginePreferences::postprocessingPreference.set(testCase.preference);
        ZREnginePreferences::audioFormatPreference.set(testCase.audio);
        bound([&](RowTestDownloader& d) { d.setPostprocessingOption(testCase.option); });
        enter();
        EXPECT_EQ(row.postprocessingPopUpButton()->text(), testCase.title);
        // The check mark follows the option stored on the download, not the resolved title: with
        // AsSetInSettings and MP4 the button says "MP4" while "As Set in Settings" is checked.
        // Separators and entries with a submenu carry no option and are skipped.
        for (QAction* choice : postprocessingMenu().actions())
            if (!choice->isSeparator() && choice->menu() == nullptr)
                EXPECT_EQ(choice->isChecked(), choice->data().toInt() == int(testCase.option)) << choice->text().toStdString();
        leave();
    }
}

TEST_F(RowHoverOptions, AChoiceReachesTheDownloadAndTheDetailsLine)
{
    RowTestDownloader* downloader = bound([](RowTestDownloader& d) { d.setSelectedQuality(rowTestQuality(Format::WebM, 640, 360)); });
    enter();
    rowMenuItem(postprocessingMenu(), "Convert to MP4")->trigger();
    EXPECT_EQ(downloader->postprocessingOption(), Option::MP4);
    // No reload is asked for: the line must change because the download reported its new option.
    EXPECT_TRUE(row.detailsLabel()->text().contains(QStringLiteral("WebM \u2192 MP4"))) << row.detailsLabel()->text().toStdString();
    EXPECT_EQ(QJsonValue(downloader->toJson().value("postprocessingOption")).toInt(), int(Option::MP4)) << "kept in the saved queue";

    // The menu was open while the download ended: the choice no longer applies.
    leave();
    enter();
    // The menu is fetched before end(), because the end of the download takes the options away.
    // The option is MP4 at this point, so an accepted "Audio Only" would be noticed.
    QMenu& menu = postprocessingMenu();
    downloader->end();
    rowMenuItem(menu, "Audio Only")->trigger();
    EXPECT_EQ(downloader->postprocessingOption(), Option::MP4);
}

TEST_F(RowHoverOptions, AudioOnlyOnAWaitingDownloadTakesTheBestAudioQuality)
{
    const ZRVideoQuality video = rowTestQuality(Format::MP4, 1920, 1080);
    ZRVideoQuality low = rowTestQuality(Format::M4A);
    low.bitrate = 64;
    ZRVideoQuality high = rowTestQuality(Format::MP3);
    high.bitrate = 256;
    // The expected winner rests on this ordering, so the test stops here if low did not sort below
    // high.
    ASSERT_TRUE(low < high);
    // The video lies between the two audio qualities and the weaker audio comes first, so taking
    // the first audio entry would give low and fail.
    const ZRDownloadQualities offered { { low, video, high }, {} };

    RowTestDownloader* downloader = bound([&](RowTestDownloader& d) { d.offer(offered); d.setSelectedQuality(video); });
    enter();
    rowMenuItem(postprocessingMenu(), "Audio Only")->trigger();
    EXPECT_EQ(downloader->postprocessingOption(), Option::AudioOnly);
    EXPECT_EQ(downloader->selectedQuality(), high);

    // The option changes in these three cases too; what must stay is the quality. The first two
    // have begun their transfer, the third is waiting but is offered no audio quality.
    for (const auto& arrange : std::initializer_list<std::function<void(RowTestDownloader&)>> {
             [&](RowTestDownloader& d) { d.offer(offered); d.setSelectedQuality(video); d.start(); },
             [&](RowTestDownloader& d) { d.offer(offered); d.setSelectedQuality(video); d.start(); d.pause(); },
             [&](RowTestDownloader& d) { d.offer({ { video }, {} }); d.setSelectedQuality(video); } }) {
        leave();
        downloader = bound(arrange);
        enter();
        rowMenuItem(postprocessingMenu(), "Audio Only")->trigger();
        EXPECT_EQ(downloader->postprocessingOption(), Option::AudioOnly);
        EXPECT_EQ(downloader->selectedQuality(), video) << "running, paused, or nothing to hear: the quality stays";
    }
}

TEST_F(RowHoverOptions, TheConversionProgramIsOfferedOnlyWithPresetsAndItsPresetIsTheDownloadsOwn)
{
    bound();
    enter();
    EXPECT_FALSE(rowMenuItem(postprocessingMenu(), "Send to Vantile")->isEnabled()) << "not installed";
    leave();

    {
        // The inner scope ends this object's life before the one with presets is created, so the
        // two do not overlap.
        const RowTestVantile withoutPresets { QStringList() };
        enter();
        EXPECT_FALSE(rowMenuItem(postprocessingMenu(), "Send to Vantile")->isEnabled()) << "installed without a preset";
        leave();
    }
    const RowTestVantile vantile;
    // The new download follows the settings and these say MP4, so the conversion program is
    // available but not the target, and the preset item stays away.
    ZREnginePreferences::postprocessingPreference.set(Preference::MP4);
    RowTestDownloader* downloader = bound();
    enter();
    QAction* send = rowMenuItem(postprocessingMenu(), "Send to Vantile");
    ASSERT_TRUE(send->isEnabled());
    EXPECT_EQ(rowMenuTitles(postprocessingMenu()), optionTitles) << "no preset item while the file goes elsewhere";
    send->trigger();
    EXPECT_EQ(downloader->postprocessingOption(), Option::Vantile);
    leave();

    // The option is now Vantile, and entering again shows the preset item after a separator.
    // "None" means that this download has no preset of its own yet.
    enter();
    EXPECT_EQ(rowMenuTitles(postprocessingMenu()), optionTitles + QStringList({ "-", "Preset [None]" }));
    QMenu* presets = rowMenuItem(postprocessingMenu(), "Preset [None]")->menu();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(rowMenuTitles(*presets), (QStringList { "Phone", "TV" }));
    rowMenuItem(*presets, "Phone")->trigger();
    // The choice is stored on the download itself as the entry of the preset list, not as the
    // shown title.
    EXPECT_EQ(downloader->vantilePreset(), vantile.presets[0]);
    leave();
    enter();
    // After another enter the title carries the chosen name, and the first entry, Phone, has the
    // check mark.
    EXPECT_TRUE(rowMenuItem(postprocessingMenu(), "Preset [Phone]")->menu()->actions()[0]->isChecked());
    leave();

    // Following the setting that sends files there shows the preset item too.
    ZREnginePreferences::postprocessingPreference.set(Preference::Vantile);
    // A fresh download has no explicit option, so the preset item can come only from the
    // preference set above.
    bound();
    enter();
    EXPECT_NE(rowMenuItem(postprocessingMenu(), "Preset [None]"), nullptr);
}

TEST_F(RowHoverOptions, TheContextMenuSubmenuNamesTheOptionItself)
{
    const RowTestVantile vantile;
    ZREnginePreferences::postprocessingPreference.set(Preference::Vantile);
    for (const State state : { State::WaitingToStart, State::Paused, State::Downloading }) {
        SCOPED_TRACE(int(state));
        RowTestDownloader* downloader = bound([&](RowTestDownloader& d) { d.putInState(state); });
        QMenu menu;
        // The second argument is the font size handed to the submenu, which the check on
        // pointSizeF() reads back.
        ASSERT_TRUE(row._addPostprocessingMenu(&menu, 11));
        // Unlike the pop-up button, the submenu title does not resolve the setting: it names the
        // option although the preference is Vantile. The preference still counts for the preset
        // item, which is there because files would go to the program.
        EXPECT_EQ(rowMenuTitles(menu), (QStringList { "Postprocessing [As Set in Settings]", "Preset [None]" }))
            << "the option's own name, the preset item right after it";
        QMenu* options = menu.actions()[0]->menu();
        EXPECT_EQ(rowMenuTitles(*options), optionTitles);
        EXPECT_EQ(options->font().pointSizeF(), 11);
        rowMenuItem(*options, "Run Custom Script")->trigger();
        EXPECT_EQ(downloader->postprocessingOption(), Option::CustomScript);
    }
    // In these states the method adds nothing and returns false, so a caller can tell that the
    // menu was left as it was. The hover options differ: they do appear while preparing, queued
    // and converting.
    for (const State state : { State::Preparing, State::QueuedForPreparation, State::Postprocessing, State::Finished }) {
        bound([&](RowTestDownloader& d) { d.putInState(state); });
        QMenu menu;
        EXPECT_FALSE(row._addPostprocessingMenu(&menu, 11)) << int(state);
        EXPECT_TRUE(menu.isEmpty());
    }
}
