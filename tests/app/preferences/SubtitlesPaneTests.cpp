/*
 * Checks the subtitle and audio settings pane by working its controls and comparing them with the
 * settings file, the typed preferences and the engine's own track selection. The fixture clears
 * the stored keys before each test, and a test loads the pane's controls after preparing the
 * store. Buttons write their setting when clicked, while edits to the two title lists stay in the
 * pane until savePreferences().
 */
#include "preferences/SettingsTestSupport.h"

#include "TrovikCore/media/ZRSubtitleSelector.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/preferences/ZRSubtitleLanguageList.h"
#include "ui/preferences/ZRSubtitlesPreferencesViewController.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Pane = ZRSubtitlesPreferencesViewController;
using E = ZREnginePreferences;

// The pane is a member and so is constructed before SetUp clears the keys. Tests therefore call
// loadPreferences() to bring the controls in line with the store.
class SubtitlesPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : { "automaticSubtitleSelectionTitles", "automaticAudioSelectionTitles", "downloadsSubtitles",
                 "downloadSubtitlesOnly", "keepOriginalSubtitlesFormat", "subtitleDownloadMode" })
            ZRPreferences::shared().remove(QLatin1String(key));
    }
    // Looks up a control by its Qt object name. A missing name is recorded as a failure and null
    // is returned, since a gtest ASSERT cannot be used in a function with a return value.
    template <typename T>
    T* outlet(const char* name)
    {
        T* control = pane.findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QCheckBox* box(const char* name) { return outlet<QCheckBox>(name); }
    ZRSubtitleLanguageList* subtitles() { return outlet<ZRSubtitleLanguageList>("_subtitleTitlesTableView"); }
    ZRSubtitleLanguageList* audio() { return outlet<ZRSubtitleLanguageList>("_audioTitlesTableView"); }
    // Strips brackets and quotes from the stored text and splits it at commas, so ["English","en"]
    // gives English and en. Empty entries are dropped and a title containing a comma would be
    // split, so this suits only simple titles.
    QStringList storedList(const char* key) { return storedSetting(QLatin1String(key)).toString().remove(u'[').remove(u']').remove(u'"').split(u',', Qt::SkipEmptyParts); }

    Pane pane;
};
} // namespace

TEST_F(SubtitlesPane, SwitchingSubtitlesOffTakesSubtitlesOnlyWithItAndOnAgainLeavesItOff)
{
    E::downloadSubtitlesOnly.set(true);
    pane.loadPreferences();
    QCheckBox* subtitlesOnly = box("_downloadsSubtitlesOnlyButton");
    ASSERT_TRUE(subtitlesOnly->isChecked());
    ASSERT_TRUE(subtitlesOnly->isEnabled());

    // With the key removed the box starts out checked, so this first click switches subtitles off.
    // The checks read the settings file, which means the click must have been written through
    // without savePreferences().
    box("_downloadsSubtitlesButton")->click();
    EXPECT_FALSE(storedSetting(QStringLiteral("downloadsSubtitles")).toBool());
    EXPECT_FALSE(storedSetting(QStringLiteral("downloadSubtitlesOnly")).toBool());
    EXPECT_FALSE(subtitlesOnly->isChecked());
    EXPECT_FALSE(subtitlesOnly->isEnabled());
    // The engine then saves no subtitles at all.
    EXPECT_FALSE(ZRSubtitleSelector::currentSettings().downloadSubtitlesOnly);

    box("_downloadsSubtitlesButton")->click();
    EXPECT_TRUE(storedSetting(QStringLiteral("downloadsSubtitles")).toBool());
    EXPECT_FALSE(subtitlesOnly->isChecked());
    EXPECT_TRUE(subtitlesOnly->isEnabled());
    EXPECT_FALSE(E::downloadSubtitlesOnly.get());

    // Reloading must leave the dependent box enabled, since subtitles are on again, and the click
    // after it must still reach the store.
    pane.loadPreferences();
    EXPECT_TRUE(subtitlesOnly->isEnabled());
    subtitlesOnly->click();
    EXPECT_TRUE(storedSetting(QStringLiteral("downloadSubtitlesOnly")).toBool());
    box("_keepSubtitlesFormatButton")->click();
    EXPECT_TRUE(storedSetting(QStringLiteral("keepOriginalSubtitlesFormat")).toBool());
}

TEST_F(SubtitlesPane, TheModeButtonsStoreTheirCaseAndLoadAnyOtherValueAsSingle)
{
    pane.loadPreferences();
    auto* single = outlet<QRadioButton>("_singleModeButton");
    auto* multiple = outlet<QRadioButton>("_multipleModeButton");
    multiple->click();
    EXPECT_EQ(storedSetting(QStringLiteral("subtitleDownloadMode")).toInt(), 1);
    EXPECT_FALSE(single->isChecked());
    EXPECT_TRUE(multiple->isChecked());
    // Clicking a radio button that is already on must not switch it off.
    multiple->click();
    EXPECT_TRUE(multiple->isChecked());
    single->click();
    EXPECT_EQ(storedSetting(QStringLiteral("subtitleDownloadMode")).toInt(), 0);
    EXPECT_FALSE(multiple->isChecked());

    for (const auto& [stored, multipleOn] : QList<std::pair<int, bool>> { { 1, true }, { 0, false }, { 7, false }, { -1, false } }) {
        // Writing the raw integer by key allows values that the two buttons never store. Only 1
        // selects the multiple mode; 0, 7 and -1 all load as single.
        ZRPreferences::shared().setInteger(QStringLiteral("subtitleDownloadMode"), stored);
        pane.loadPreferences();
        EXPECT_EQ(multiple->isChecked(), multipleOn) << stored;
        EXPECT_EQ(single->isChecked(), !multipleOn) << stored;
    }
}

TEST_F(SubtitlesPane, ListEditsReachTheStoreOnlyWhenThePaneSavesAndTheEngineChoosesByThem)
{
    E::setAutomaticSubtitleSelectionTitles({ QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Français") });
    E::setAutomaticAudioSelectionTitles({ QStringLiteral("Original"), QStringLiteral("Commentary") });
    pane.loadPreferences();
    ASSERT_EQ(subtitles()->languages().size(), 3);

    // Removing row 1 takes out Deutsch, and the added row goes to the end with the text "en",
    // which leaves English, Français, en.
    subtitles()->removeRow(1);
    subtitles()->addRow();
    // The first move turns Original, Commentary into Commentary, Original. The next two would push
    // the top row up and the bottom row down past the ends, and must change nothing.
    audio()->moveRow(1, -1);
    audio()->moveRow(0, -1);
    audio()->moveRow(1, 1);
    EXPECT_EQ(subtitles()->languages(), (QStringList { "English", "Français", "en" }));
    EXPECT_EQ(E::automaticSubtitleSelectionTitles().size(), 3);

    pane.savePreferences();
    EXPECT_EQ(storedList("automaticSubtitleSelectionTitles"), (QStringList { "English", "Français", "en" }));
    EXPECT_EQ(storedList("automaticAudioSelectionTitles"), (QStringList { "Commentary", "Original" }));

    // The engine's by-title choice follows the saved list at once.
    E::subtitleDownloadMode.set(ZRSubtitleDownloadMode::ByTitle);
    // Offers a Deutsch and a Français track. Deutsch was removed from the saved titles, so only
    // the French one may be chosen.
    ZRSubtitleQuality deutsch;
    deutsch.name = QStringLiteral("Deutsch");
    deutsch.url = QUrl(QStringLiteral("https://example.com/de.vtt"));
    ZRSubtitleQuality french = deutsch;
    french.name = QStringLiteral("Français");
    french.url = QUrl(QStringLiteral("https://example.com/fr.vtt"));
    const QList<ZRSubtitleQuality> chosen = ZRSubtitleSelector::tracksToDownload({ deutsch, french }, std::nullopt, ZRSubtitleSelector::currentSettings());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().name, QStringLiteral("Français"));
}

TEST_F(SubtitlesPane, ShowingThePaneAgainRereadsTheSubtitleListButKeepsTheAudioEdits)
{
    E::setAutomaticSubtitleSelectionTitles({ QStringLiteral("English") });
    pane.loadPreferences();
    // Both lists get an unsaved row before the pane is shown. Showing it drops the subtitle row in
    // favour of the stored English, while the audio list keeps its "en" although nothing was
    // saved.
    subtitles()->addRow();
    audio()->addRow();
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(subtitles()->languages(), QStringList { "English" });
    EXPECT_EQ(audio()->languages(), QStringList { "en" });
}

TEST_F(SubtitlesPane, EmptyListsLoadEmptyAndSaveEmptyAndTextsAreStoredAsTheyStand)
{
    pane.loadPreferences();
    EXPECT_TRUE(subtitles()->languages().isEmpty());
    pane.savePreferences();
    EXPECT_EQ(storedSetting(QStringLiteral("automaticSubtitleSelectionTitles")).toString(), QStringLiteral("[]"));
    EXPECT_EQ(storedSetting(QStringLiteral("automaticAudioSelectionTitles")).toString(), QStringLiteral("[]"));

    // An empty title and a duplicate must survive saving unchanged. The result is read through the
    // typed getter because storedList() would drop the empty entry.
    subtitles()->setLanguages({ QString(), QStringLiteral("en"), QStringLiteral("en") });
    pane.savePreferences();
    EXPECT_EQ(E::automaticSubtitleSelectionTitles(), (QStringList { "", "en", "en" }));
    // Row 7 does not exist and row 2 is already last, so neither call may change the list.
    subtitles()->removeRow(7);
    subtitles()->moveRow(2, 1);
    EXPECT_EQ(subtitles()->languages().size(), 3);
}
