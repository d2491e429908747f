/*
 * Checks how a row's subtitles menu orders, checks and applies tracks. The fixture binds a queued
 * download to a row, and tests build the menu from that row, trigger its actions and then read the
 * download, the preferences, the scripted alerts or the recorded save paths. In the selected-track
 * mode a choice is stored in the download; in the by-title mode it edits a preference list shared
 * by all downloads, sometimes after a question. A menu shows the state at the time it was built,
 * so tests build another after a change.
 */
#include "table_view/RowTestSupport.h"
#include "ScriptedAlertPresenter.h"

#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadSubtitlesMenu.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {
using Kind = ZRSubtitleFormat::Kind;

// Builds a track whose URL holds both name and language, so two tracks with the same title still
// differ. The defaults give an SRT track with key 0 and no language.
ZRSubtitleQuality track(const QString& name, int sortKey = 0, Kind kind = Kind::SRT, const QString& language = QString())
{
    ZRSubtitleQuality quality;
    quality.name = name;
    quality.sortKey = sortKey;
    quality.languageCode = language;
    // Only Kind::Other needs the extra text, and the menu shows it as "WebVTT" for "vtt".
    quality.format = { kind, kind == Kind::Other ? QStringLiteral("vtt") : QString() };
    quality.url = QUrl(QStringLiteral("https://subs.example.com/%1-%2.sub").arg(name, language));
    return quality;
}



class RowSubtitles : public ::testing::Test {
protected:
    // These preferences outlive the fixture, so a by-title test would otherwise leave its mode and
    // list to the tests after it.
    void TearDown() override
    {
        ZREnginePreferences::subtitleDownloadMode.set(ZRSubtitleDownloadMode::SelectedTrack);
        ZREnginePreferences::setAutomaticSubtitleSelectionTitles({});
    }
    // Adds another download to the queue on every call and points the one row at it; earlier
    // downloads stay in the queue. The returned pointer is for inspection and must not be deleted
    // by the test.
    RowTestDownloader* bound(const QList<ZRSubtitleQuality>& tracks)
    {
        RowTestDownloader* downloader = queue.add();
        downloader->offer({ {}, tracks });
        // Offering tracks may leave one selected, so the choice is cleared to give every test the
        // same start.
        downloader->setSelectedSubtitleQuality(std::nullopt);
        row.setDownloader(downloader);
        return downloader;
    }
    // The caller owns the menu. When it is used as a temporary, it and its actions live until the
    // end of that statement, which is long enough to check or trigger one item but not to keep a
    // QAction pointer.
    std::unique_ptr<ZRDownloadSubtitlesMenu> menu() { return std::unique_ptr<ZRDownloadSubtitlesMenu>(row.makeSubtitlesMenu()); }

    // Declared before the row so that it is destroyed after it: the row's download and the
    // installed services then outlast the row.
    RowTestQueue queue;
    ZRDownloadCollectionViewItem row;
};
} // namespace

// Higher keys come first: 5 ("High"), then the five tracks with key 1, then 0 ("Low"). Within key
// 1 the untitled track leads, because an empty title sorts before "B".
TEST_F(RowSubtitles, TracksComeByKeyThenTitleAndTheSaveItemMovesUpForMany)
{
    // Equal keys by code point ("B" before "a"); equal titles keep the engine's order.
    const QList<ZRSubtitleQuality> tracks {
        track("a", 1), track("Same", 1, Kind::SRT, "first"), track("B", 1), track("Low", 0), track("High", 5),
        track("Same", 1, Kind::SRT, "second"), track(QString(), 1, Kind::Other),
    };
    const QList<ZRSubtitleQuality> sorted = ZRDownloadSubtitlesMenu::sortedTracks(tracks);
    QStringList order;
    // The language code is appended to tell the two "Same" tracks apart; their titles alone could
    // not show that the sort is stable.
    for (const ZRSubtitleQuality& each : sorted)
        order << each.name + each.languageCode;
    EXPECT_EQ(order, (QStringList { "High", "", "B", "Samefirst", "Samesecond", "a", "Low" }));

    bound(tracks);
    const std::unique_ptr<ZRDownloadSubtitlesMenu> opened = menu();
    EXPECT_EQ(rowMenuTitles(*opened), (QStringList { "No Subtitles", "-", "High [SRT]", "vtt [WebVTT]", "B [SRT]", "Same [SRT]", "Same [SRT]",
                                   "a [SRT]", "Low [SRT]", "-", "Download Subtitles" }))
        << "a track without a title shows its format";
    EXPECT_EQ(rowMenuTitles(*rowMenuItem(*opened, "Download Subtitles")->menu()),
        (QStringList { "a [SRT]", "Same [SRT]", "B [SRT]", "Low [SRT]", "High [SRT]", "Same [SRT]", "vtt [WebVTT]" }))
        << "saving lists the tracks in the engine's order";

    // Ten tracks is the largest count that leaves the save item at the bottom. The eleventh, added
    // below, moves it to the top with its own separator.
    QList<ZRSubtitleQuality> ten;
    for (int i = 0; i < 10; ++i)
        ten << track(QStringLiteral("Track %1").arg(i));
    bound(ten);
    EXPECT_EQ(rowMenuTitles(*menu()).first(), "No Subtitles");
    bound(ten + QList<ZRSubtitleQuality> { track("Eleventh") });
    EXPECT_EQ(rowMenuTitles(*menu()).mid(0, 3), (QStringList { "Download Subtitles", "-", "No Subtitles" }));
}

// A choice here goes straight into the download, replaces the previous one and asks nothing. "No
// Subtitles" is checked exactly when the download has no selected track.
TEST_F(RowSubtitles, OutsideTheByTitleModeTheDownloadHasOneChosenTrack)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    RowTestDownloader* downloader = bound({ track("English"), track("Deutsch") });
    EXPECT_TRUE(rowMenuItem(*menu(), "No Subtitles")->isChecked());
    rowMenuItem(*menu(), "Deutsch [SRT]")->trigger();
    // Stops the test here if nothing was selected, since the next line dereferences the optional.
    ASSERT_TRUE(downloader->selectedSubtitleQuality());
    EXPECT_EQ(downloader->selectedSubtitleQuality()->name, "Deutsch");
    // Rebuilt because the menu used for the click showed the state before the choice.
    const std::unique_ptr<ZRDownloadSubtitlesMenu> opened = menu();
    EXPECT_TRUE(rowMenuItem(*opened, "Deutsch [SRT]")->isChecked());
    EXPECT_FALSE(rowMenuItem(*opened, "English [SRT]")->isChecked());
    EXPECT_FALSE(rowMenuItem(*opened, "No Subtitles")->isChecked());

    rowMenuItem(*opened, "No Subtitles")->trigger();
    EXPECT_FALSE(downloader->selectedSubtitleQuality());
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(RowSubtitles, ByTitleEachChoiceEditsTheListAfterItsQuestion)
{
    ZREnginePreferences::subtitleDownloadMode.set(ZRSubtitleDownloadMode::ByTitle);
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    const QString informative = QStringLiteral("You can manage automatically downloaded subtitles in Settings.");
    const QList<ZRSubtitleQuality> tracks { track("English"), track("Deutsch"), track(QString(), 0, Kind::Other), track("Français") };
    // `confirm` is the return code of the button that goes ahead. It is the first button where
    // "Continue" leads, but the second in the removal question, where "Cancel" is listed first.
    // The row that asks nothing leaves it at 0.
    const struct {
        const char* name;
        QStringList listBefore;
        QString chosen;
        const char* message;      // empty: nothing is asked
        QStringList buttons;
        int confirm;
        QStringList listAfter;
    } cases[] = {
        { "all off, No Subtitles enables all", { "Other" }, "No Subtitles",
            "Selecting this option will enable all subtitles for this download and will also add all the labels from the list of "
            "automatically downloaded subtitles.",
            { "Continue", "Cancel" }, ZRAlertFirstButtonReturn, { "Other", "English", "Deutsch", "Français" } },
        { "some on, No Subtitles removes all", { "ENGLISH", "Other", "unknown", "english" }, "No Subtitles",
            "Selecting this option will disable all subtitles for this download which will also remove all the labels from the list "
            "of automatically downloaded subtitles.",
            { "Cancel", "Remove" }, ZRAlertSecondButtonReturn, { "Other" } },
        { "a track on is disabled", { "English", "Deutsch", "eNgLiSh" }, "English [SRT]",
            "Disabling this subtitle will also remove the label 'English' from the list of automatically downloaded subtitles.",
            { "Continue", "Cancel" }, ZRAlertFirstButtonReturn, { "Deutsch" } },
        { "a track off is enabled without a question", { "Deutsch" }, "Français [SRT]", "", {}, 0, { "Deutsch", "Français" } },
    };
    // Titles match whatever their case: disabling "English" also removes "eNgLiSh", and removing
    // all takes out both "ENGLISH" and "english". An entry "Other" is kept throughout and does not
    // count as a track that is on, so the first row still starts with everything off. Enabling all
    // appends the three titles in the engine's order and adds nothing for the untitled track.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The declined run comes first and must leave the list as it was. A row without a question
        // has nothing to decline, so only its confirmed run is made.
        for (const bool confirmed : { false, true }) {
            const bool asks = *testCase.message != '\0';
            if (!confirmed && !asks)
                continue;
            // Set again for each run, because a confirmed one changes it, and before the menu is
            // built, because the checks come from this list.
            ZREnginePreferences::setAutomaticSubtitleSelectionTitles(testCase.listBefore);
            bound(tracks);
            const std::unique_ptr<ZRDownloadSubtitlesMenu> opened = menu();
            // The presenter keeps all questions from earlier runs, so only the growth of its list
            // tells whether this click asked one.
            const qsizetype askedBefore = alerts.asked().size();
            // The answer has to be in place before the trigger. Declining uses whichever of the
            // two return codes is not `confirm`.
            if (asks)
                alerts.answer(confirmed ? testCase.confirm : (testCase.confirm == ZRAlertFirstButtonReturn ? ZRAlertSecondButtonReturn : ZRAlertFirstButtonReturn));
            QAction* chosen = rowMenuItem(*opened, testCase.chosen);
            // A missing item ends the test here instead of crashing in the trigger below.
            ASSERT_NE(chosen, nullptr);
            chosen->trigger();
            ASSERT_EQ(alerts.asked().size(), askedBefore + (asks ? 1 : 0));
            if (asks) {
                EXPECT_EQ(alerts.asked().last().alert.messageText, QString::fromUtf8(testCase.message));
                EXPECT_EQ(alerts.asked().last().alert.informativeText, informative);
                EXPECT_EQ(alerts.asked().last().alert.buttons, testCase.buttons);
            }
            EXPECT_EQ(ZREnginePreferences::automaticSubtitleSelectionTitles(), confirmed || !asks ? testCase.listAfter : testCase.listBefore)
                << (confirmed ? "confirmed" : "cancelled");
        }
    }
}

TEST_F(RowSubtitles, ByTitleTheChecksFollowTheList)
{
    ZREnginePreferences::subtitleDownloadMode.set(ZRSubtitleDownloadMode::ByTitle);
    bound({ track("English"), track("Deutsch") });
    EXPECT_TRUE(rowMenuItem(*menu(), "No Subtitles")->isChecked()) << "no title listed";
    ZREnginePreferences::setAutomaticSubtitleSelectionTitles({ "Deutsch" });
    const std::unique_ptr<ZRDownloadSubtitlesMenu> opened = menu();
    EXPECT_FALSE(rowMenuItem(*opened, "No Subtitles")->isChecked());
    EXPECT_TRUE(rowMenuItem(*opened, "Deutsch [SRT]")->isChecked());
    EXPECT_FALSE(rowMenuItem(*opened, "English [SRT]")->isChecked());

    // Enabling all adds each missing title once, whatever the case of those already there.
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    ZREnginePreferences::setAutomaticSubtitleSelectionTitles({ "deutsch" });
    // Answers the question that enabling all asks; the first button is "Continue".
    alerts.answer(ZRAlertFirstButtonReturn);
    // No track together with true enables every title. "Deutsch" is already covered by "deutsch",
    // and the second "English" finds the first, so one title is added.
    EXPECT_TRUE(ZRDownloadSubtitlesMenu::chooseByTitle({ track("English"), track("Deutsch"), track("English") }, std::nullopt, true));
    EXPECT_EQ(ZREnginePreferences::automaticSubtitleSelectionTitles(), (QStringList { "deutsch", "English" }));

    // Enabling a title the list already holds adds it again.
    ZREnginePreferences::setAutomaticSubtitleSelectionTitles({ "Deutsch" });
    EXPECT_TRUE(ZRDownloadSubtitlesMenu::chooseByTitle({ track("Deutsch") }, track("Deutsch"), false));
    EXPECT_EQ(ZREnginePreferences::automaticSubtitleSelectionTitles(), (QStringList { "Deutsch", "Deutsch" }));
}

// Expects four suggestions, two from each pass. Keeping the original format gives "tt" for the TT
// track but still "srt" for the Other one, whose own "vtt" is not used; without keeping, both
// become "srt".
TEST_F(RowSubtitles, SavingATrackSuggestsTheTitleWithTheTablesExtension)
{
    RowTestDownloader* downloader = bound({ track("Deutsch", 0, Kind::TT), track("Englisch", 0, Kind::Other) });
    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("Evening news");
    downloader->setMetadata(metadata);
    for (const bool keep : { true, false }) {
        ZREnginePreferences::keepOriginalSubtitlesFormat.set(keep);
        // Both items sit in the submenu owned by this menu, so it has to stay alive until the
        // second trigger.
        const std::unique_ptr<ZRDownloadSubtitlesMenu> opened = menu();
        QMenu* saving = rowMenuItem(*opened, "Download Subtitles")->menu();
        rowMenuItem(*saving, "Deutsch [TT]")->trigger();
        rowMenuItem(*saving, "Englisch [WebVTT]")->trigger();
    }
    // No save answer is set, so each request returns an empty optional, yet its suggested path has
    // been recorded by then.
    EXPECT_EQ(queue.services->suggestedSavePaths,
        (QStringList { "Evening news.tt", "Evening news.srt", "Evening news.srt", "Evening news.srt" }));
}
