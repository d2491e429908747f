/*
 * Checks that the settings menu, the stored engine preferences and the floating notices stay in
 * step. A change can come from either side: triggering an item stores the preference and shows a
 * notice, while a preference set in code reaches the menu through _updateSettingsMenu() or through
 * a notification once the delegate has registered. Items are found by tag: 101 to 105 are the
 * postprocessing choices, and values such as 1080, 0 or -1 are quality choices.
 */
#include "delegate/MenuTestsSupport.h"

#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCore/ZRStandardLocations.h"
#include "ZRMainMenu.h"
#include "ZRSettingsMenu.h"

#include <QMenu>
#include <QSettings>

namespace {
class MenuSettings : public MenuTest {
protected:
    ZRSettingsMenu& settings() { return ZRMainMenu::of(*delegate).settingsMenu(); }

    // Tags of the checked items, in menu order.
    QList<int> checkedTags()
    {
        // Normally one tag from each group comes back, postprocessing first: { 101, 0 } means no
        // postprocessing and the best quality.
        QList<int> tags;
        for (QAction* item : settings().menu()->actions())
            if (item->isChecked())
                tags.append(*ZRSettingsMenu::tag(item));
        return tags;
    }

    // Triggers the item as a click would. Qt ignores trigger() on an item that was explicitly
    // disabled, so the item has to be enabled for the choice to take effect.
    void choose(int tag)
    {
        QAction* item = settings().item(tag);
        ASSERT_NE(item, nullptr) << tag;
        item->trigger();
    }
};
} // namespace

TEST_F(MenuSettings, ChecksTheItemsOfTheCurrentSettings)
{
    struct Case {
        ZRPostprocessingPreference postprocessing;
        ZRQualitySelectionPreference quality;
        QList<int> checked;
    };
    // Each row changes both preferences, so a check left over from the row before would show up as
    // an extra tag. Quality tags are mostly the picture height, as in 144, but 4K uses 4000, and
    // best, ask and custom limit use 0, -1 and -2.
    const Case cases[] = {
        { ZRPostprocessingPreference::None, ZRQualitySelectionPreference::Best, { 101, 0 } },
        { ZRPostprocessingPreference::MP4, ZRQualitySelectionPreference::UHD4K, { 102, 4000 } },
        { ZRPostprocessingPreference::AudioOnly, ZRQualitySelectionPreference::SD144, { 103, 144 } },
        { ZRPostprocessingPreference::Vantile, ZRQualitySelectionPreference::Ask, { 104, -1 } },
        { ZRPostprocessingPreference::CustomScript, ZRQualitySelectionPreference::CustomSizeLimit, { 105, -2 } },
    };
    for (const Case& c : cases) {
        ZREnginePreferences::postprocessingPreference.set(c.postprocessing);
        ZREnginePreferences::qualitySelectionPreference.set(c.quality);
        delegate->_updateSettingsMenu();
        EXPECT_EQ(checkedTags(), c.checked) << int(c.postprocessing) << " " << int(c.quality);
    }
}

TEST_F(MenuSettings, ADisabledQualityItemKeepsItsCheck)
{
    ZREnginePreferences::qualitySelectionPreference.set(ZRQualitySelectionPreference::HD);
    delegate->_updateSettingsMenu();
    // The item is disabled while it is checked. The next update passes over it, so 720 keeps its
    // check beside the new 480.
    settings().item(720)->setEnabled(false);
    ZREnginePreferences::qualitySelectionPreference.set(ZRQualitySelectionPreference::SD480);
    delegate->_updateSettingsMenu();
    EXPECT_EQ(checkedTags(), (QList<int> { 101, 720, 480 }));
}

TEST_F(MenuSettings, ChoosingAPostprocessingItemSetsItAndConfirmsWithItsTitle)
{
    choose(103);
    EXPECT_EQ(ZREnginePreferences::postprocessingPreference.get(), ZRPostprocessingPreference::AudioOnly);
    EXPECT_EQ(checkedTags(), (QList<int> { 103, 0 }));
    ASSERT_EQ(noticeCount(), 1);
    // The identifier is compared letter for letter, including the triple "s"; the spelling must
    // stay the same here and where the notice is made.
    EXPECT_EQ(shown.at(0).identifier, QStringLiteral("postprocesssing.changed"));
    EXPECT_EQ(shown.at(0).message, settings().item(103)->text());
}

TEST_F(MenuSettings, ChoosingTheConversionWithoutAPresetOnlyWarns)
{
    installConversionProgram();
    // MP4 is the earlier choice that has to survive: tag 102 must still be checked after the
    // refused change.
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::MP4);
    // Registering also refreshes the conversion item. With the program installed it is enabled, so
    // the missing preset is the one reason left for refusing the choice.
    delegate->registerForSettingsMenuAndTouchBarUpdates();
    ASSERT_TRUE(settings().sendToVantilePostprocessingMenuItem()->isEnabled());

    choose(104);

    EXPECT_EQ(ZREnginePreferences::postprocessingPreference.get(), ZRPostprocessingPreference::MP4);
    // The item the user pressed does not stay checked for a choice that was not applied.
    EXPECT_EQ(checkedTags(), (QList<int> { 102, 0 }));
    ASSERT_EQ(noticeCount(), 1);
    EXPECT_EQ(shown.at(0).message, QStringLiteral("No Vantile preset set."));
    EXPECT_EQ(shown.at(0).systemImageName, QStringLiteral("exclamationmark.triangle"));
    EXPECT_FALSE(shown.at(0).subtitle.has_value());
    // The warning must not carry the identifier of the confirmation, since nothing was changed.
    EXPECT_NE(shown.at(0).identifier, QStringLiteral("postprocesssing.changed"));
}

TEST_F(MenuSettings, ChoosingTheConversionWithAPresetSetsIt)
{
    installConversionProgram();
    // No file is created at this path; a preset that is merely set is enough for the choice to be
    // applied.
    ZREnginePreferences::vantilePreset.set(QStringLiteral("/presets/phone.preset"));
    choose(104);
    EXPECT_EQ(ZREnginePreferences::postprocessingPreference.get(), ZRPostprocessingPreference::Vantile);
    ASSERT_EQ(noticeCount(), 1);
    EXPECT_EQ(shown.at(0).identifier, QStringLiteral("postprocesssing.changed"));
}

TEST_F(MenuSettings, TheConversionItemIsEnabledOnlyWithTheProgram)
{
    delegate->registerForSettingsMenuAndTouchBarUpdates();
    EXPECT_FALSE(settings().sendToVantilePostprocessingMenuItem()->isEnabled());
    EXPECT_EQ(ZRSettingsMenu::tag(settings().sendToVantilePostprocessingMenuItem()), 104);

    // A path that is not a program does not count.
    ZREnginePreferences::vantileApplicationPath.set(TestEnvironment::current().root() + QStringLiteral("/missing"));
    // The item's state is worked out again when the menu is about to open. Emitting the signal
    // does this without putting a menu on screen.
    emit settings().menu()->aboutToShow();
    EXPECT_FALSE(settings().sendToVantilePostprocessingMenuItem()->isEnabled());

    installConversionProgram();
    emit settings().menu()->aboutToShow();
    EXPECT_TRUE(settings().sendToVantilePostprocessingMenuItem()->isEnabled());
}

TEST_F(MenuSettings, ChoosingAQualityStoresItConfirmsAndTellsObservers)
{
    QObject observer;
    int posted = 0;
    ZRNotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("ZRQualitySelectionPreferenceDidChange"),
        [&](const ZRNotification& notification) {
            ++posted;
            EXPECT_EQ(notification.object, nullptr);
            // Observers read the new value at once.
            EXPECT_EQ(ZREnginePreferences::qualitySelectionPreference.get(), ZRQualitySelectionPreference::FullHD);
        });

    choose(1080);

    // The count is already 1 without running an event loop, so the observer was called before
    // trigger() returned, and called once.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(checkedTags(), (QList<int> { 101, 1080 }));
    // A separate reader of the file shows that the value was written out and not just held in
    // memory. It is stored as the number 1080, the same as the item's tag.
    QSettings onDisk(ZRStandardLocations::configurationFile(), QSettings::IniFormat);
    EXPECT_EQ(onDisk.value(QStringLiteral("qualitySelectionPreference")).toInt(), 1080);
    ASSERT_EQ(noticeCount(), 1);
    EXPECT_EQ(shown.at(0).identifier, QStringLiteral("quality.selection.changed"));
    EXPECT_EQ(shown.at(0).message, settings().item(1080)->text());
}

TEST_F(MenuSettings, FollowsChangesMadeElsewhere)
{
    // Registration has to come before the notifications, or the delegate would not hear them.
    delegate->registerForSettingsMenuAndTouchBarUpdates();
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::CustomScript);
    ZRNotificationCenter::defaultCenter().post(ZREnginePreferences::postprocessingOptionsDidChangeNotification);
    EXPECT_EQ(checkedTags(), (QList<int> { 105, 0 }));

    ZREnginePreferences::qualitySelectionPreference.set(ZRQualitySelectionPreference::SD360);
    // The test posts the notification itself, as set() is called directly here and not through a
    // menu item. Tag 105 stays checked from the first half, so a quality change leaves the
    // postprocessing group alone.
    ZRNotificationCenter::defaultCenter().post(QStringLiteral("ZRQualitySelectionPreferenceDidChange"));
    EXPECT_EQ(checkedTags(), (QList<int> { 105, 360 }));
}
