/*
 * Checks the appearance pane: the link between taskbar and tray presence, the sorting pop-ups, the
 * notifications and the flag box with its locale default. The fixture clears the stored keys and
 * installs recorders for tray updates and activation policy. Tests then load the pane, operate its
 * controls and compare storage with what was recorded. Both recorders reach into the fixture, so
 * they are taken down after each test.
 */
#include "preferences/SettingsTestSupport.h"

#include "ZRActivationPolicy.h"
#include "ZRApplicationPreferences.h"
#include "ZRMenuBarItemControl.h"
#include "ui/main_window/ZRTrovikDockProgress.h"
#include "ui/preferences/ZRAppearancePreferencesViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {
using Pane = ZRAppearancePreferencesViewController;
using A = ZRApplicationPreferences;

class RecordingMenuBarItem : public ZRMenuBarItemControl {
public:
    explicit RecordingMenuBarItem(QList<bool>* shown)
        : m_shown(shown)
    {
    }
    // Records the setting as it stands at the moment of the call, so an update sent before the
    // value was stored would leave the old value in the list.
    void updateVisibility() override { m_shown->append(A::showTrovikInMenuBar.get()); }
    void setNeedsDisplay() override { ++redraws; }
    int redraws = 0;
    bool isPopoverShown() const override { return false; }
    void togglePopover() override {}

private:
    QList<bool>* m_shown;
};

class AppearancePane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the keys gone, each test starts from the defaults and not from an earlier test's
        // choices.
        for (const char* key : { "ZRShowIconInDock", "ZRShowTrovikInMenuBar", "ZRQueueSorting", "ZRQueueSortingDirection",
                 "ZRShowSolidarityWithUkraine", "ZRDisableGrid", "ZRDisableThumbnails" })
            ZRPreferences::shared().remove(QLatin1String(key));
        auto item = std::make_unique<RecordingMenuBarItem>(&trayUpdates);
        // Ownership passes to the shared slot on the next line. This plain pointer is kept for
        // reading the redraw count and is valid until the tear-down empties the slot.
        tray = item.get();
        ZRMenuBarItemControl::setShared(std::move(item));
        ZRActivationPolicy::setHandler([this](bool regular) { policies.append(regular); });
    }
    void TearDown() override
    {
        ZRMenuBarItemControl::setShared(nullptr);
        // The handler captures the fixture, so it must not stay installed once the fixture is
        // gone.
        ZRActivationPolicy::setHandler({});
        // The locale test changes this variable for the whole process.
        qunsetenv("LC_ALL");
    }
    template <typename T>
    T* outlet(const char* name)
    {
        T* control = pane.findChild<T*>(QLatin1String(name));
        // A wrong name is reported here with the name itself, before the caller uses the null
        // pointer.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QCheckBox* box(const char* name) { return outlet<QCheckBox>(name); }
    void choose(const char* popUp, int index)
    {
        auto* control = outlet<QComboBox>(popUp);
        control->setCurrentIndex(index);
        // Setting the index does not send this signal in Qt, so the user's choice is imitated by
        // hand.
        emit control->activated(index);
    }

    QList<bool> trayUpdates;
    QList<bool> policies;
    RecordingMenuBarItem* tray = nullptr;
    Pane pane;
};
} // namespace

TEST_F(AppearancePane, HidingTheTaskbarPresenceWithTheTrayHiddenShowsTheTrayAndLocksItsBox)
{
    // Starts with only the taskbar presence on. Switching that off would leave the application
    // with neither, so the pane must turn the tray on and lock its box.
    A::showTrovikInMenuBar.set(false);
    pane.loadPreferences();
    QCheckBox* tray = box("_showTrovikInMenuBarButton");
    QCheckBox* taskbar = box("_showIconInDockButton");
    ASSERT_FALSE(tray->isChecked());
    ASSERT_TRUE(tray->isEnabled());

    taskbar->click();
    EXPECT_FALSE(storedSetting(QStringLiteral("ZRShowIconInDock")).toBool());
    EXPECT_TRUE(storedSetting(QStringLiteral("ZRShowTrovikInMenuBar")).toBool());
    EXPECT_EQ(trayUpdates, QList<bool> { true });
    EXPECT_TRUE(tray->isChecked());
    EXPECT_FALSE(tray->isEnabled());
    EXPECT_EQ(policies, QList<bool> { false });

    // Loading with the taskbar presence hidden keeps the tray box locked.
    pane.loadPreferences();
    EXPECT_FALSE(tray->isEnabled());

    taskbar->click();
    EXPECT_TRUE(storedSetting(QStringLiteral("ZRShowIconInDock")).toBool());
    EXPECT_TRUE(tray->isEnabled());
    EXPECT_TRUE(tray->isChecked());
    // Two entries for two clicks: the load in between did not apply the policy again.
    EXPECT_EQ(policies, (QList<bool> { false, true }));
    EXPECT_EQ(trayUpdates.size(), 1) << "turning the taskbar presence on needs no tray change";

    // With the taskbar presence back, the tray box is free again and may be switched off.
    tray->click();
    EXPECT_FALSE(storedSetting(QStringLiteral("ZRShowTrovikInMenuBar")).toBool());
    EXPECT_EQ(trayUpdates, (QList<bool> { true, false }));
}

TEST_F(AppearancePane, HidingTheTaskbarPresenceWithTheTrayShownLeavesTheTrayAlone)
{
    pane.loadPreferences();
    box("_showIconInDockButton")->click();
    // The tray is already on by default, so there is nothing to update; only the lock on its box
    // is needed.
    EXPECT_TRUE(trayUpdates.isEmpty());
    EXPECT_TRUE(A::showTrovikInMenuBar.get());
    EXPECT_FALSE(box("_showTrovikInMenuBarButton")->isEnabled());
}

TEST_F(AppearancePane, AnUnknownSortValueLoadsAsTheFirstItemAndStaysUntilChanged)
{
    // Neither value has a matching item, so both pop-ups show index 0.
    A::queueSorting.set(7);
    A::queueSortingDirection.set(3);
    pane.loadPreferences();
    EXPECT_EQ(outlet<QComboBox>("_queueSortingPopUpButton")->currentIndex(), 0);
    EXPECT_EQ(outlet<QComboBox>("_queueSortingDirectionPopUpButton")->currentIndex(), 0);
    // Changes an unrelated setting and loads again, to show that neither step writes the displayed
    // index 0 over the stored 7.
    box("_disableGridButton")->click();
    pane.loadPreferences();
    EXPECT_EQ(storedSetting(QStringLiteral("ZRQueueSorting")).toInt(), 7);

    choose("_queueSortingPopUpButton", 2);
    EXPECT_EQ(storedSetting(QStringLiteral("ZRQueueSorting")).toInt(), 2);
    pane.loadPreferences();
    EXPECT_EQ(outlet<QComboBox>("_queueSortingPopUpButton")->currentIndex(), 2);
}

TEST_F(AppearancePane, EachChangePostsItsNotificationOnce)
{
    pane.loadPreferences();
    // Observers are created after the load, so only the choices below are counted.
    RecordingObserver ordering(A::queueOrderingDidChangeNotification);
    RecordingObserver grid(A::gridDisabledDidChangeNotification);
    RecordingObserver thumbnails(A::thumbnailsDisabledDidChangeNotification);

    choose("_queueSortingPopUpButton", 1);
    EXPECT_EQ(ordering.posts, 1);
    choose("_queueSortingDirectionPopUpButton", 1);
    // Criterion and direction share one notification, which brings the count to two.
    EXPECT_EQ(ordering.posts, 2);
    EXPECT_EQ(storedSetting(QStringLiteral("ZRQueueSortingDirection")).toInt(), 1);

    box("_disableGridButton")->click();
    EXPECT_EQ(grid.posts, 1);
    EXPECT_TRUE(storedSetting(QStringLiteral("ZRDisableGrid")).toBool());
    box("_disableThumbnailsButton")->click();
    EXPECT_EQ(thumbnails.posts, 1);
    EXPECT_TRUE(storedSetting(QStringLiteral("ZRDisableThumbnails")).toBool());
    // Checked again at the end, so a grid or thumbnail change that also posted the ordering
    // notification would be caught.
    EXPECT_EQ(ordering.posts, 2);
    EXPECT_EQ(grid.posts, 1);
}

TEST_F(AppearancePane, TheFlagDefaultsByLocaleUntilTheUserChooses)
{
    // Either a Russian language or the region RU turns the default on, with or without an encoding
    // suffix: ru_UA and en_RU both count, uk_UA does not.
    const QList<std::pair<const char*, bool>> locales {
        { "ru_RU.UTF-8", true }, { "ru_UA", true }, { "en_RU.UTF-8", true }, { "en_US.UTF-8", false }, { "uk_UA", false },
    };
    for (const auto& [name, expected] : locales) {
        qputenv("LC_ALL", name);
        // The same pane is loaded for each locale in turn. Had a load stored its default, the
        // first row's true would stick and en_US would fail.
        pane.loadPreferences();
        EXPECT_EQ(box("_showSolidarityWithUkraineButton")->isChecked(), expected) << name;
    }

    qputenv("LC_ALL", "ru_RU");
    pane.loadPreferences();
    // The first click stores a choice, and from then on the locale no longer matters, as the
    // second pass over the table shows.
    box("_showSolidarityWithUkraineButton")->click();
    EXPECT_FALSE(storedSetting(QStringLiteral("ZRShowSolidarityWithUkraine")).toBool());
    EXPECT_FALSE(ZRTrovikDockProgress::trovikDockIconProgress().showFlag);
    EXPECT_EQ(tray->redraws, 1) << "the tray icon is drawn again";
    // Only the picture changes, so the tray is redrawn but its visibility is not updated.
    EXPECT_TRUE(trayUpdates.isEmpty());
    for (const auto& [name, expected] : locales) {
        qputenv("LC_ALL", name);
        pane.loadPreferences();
        EXPECT_FALSE(box("_showSolidarityWithUkraineButton")->isChecked()) << name;
    }
    box("_showSolidarityWithUkraineButton")->click();
    EXPECT_TRUE(ZRTrovikDockProgress::trovikDockIconProgress().showFlag);
    // Tests the stored choice the other way round: en_US would default to off, yet the box stays
    // on.
    qputenv("LC_ALL", "en_US");
    pane.loadPreferences();
    EXPECT_TRUE(box("_showSolidarityWithUkraineButton")->isChecked());
}
