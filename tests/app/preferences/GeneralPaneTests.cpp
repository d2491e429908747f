/*
 * Works the general settings pane through its controls, compares the outcome with the stored
 * settings, and then covers the sound pickers that belong to the pane. Controls are found by
 * object name, numbers are committed with type(), and questions get their answers from a scripted
 * presenter. loadPreferences() copies the settings into the controls, so tests that change a
 * setting in code call it, or post the menu's notification, before they look at the pane again.
 */
#include "preferences/SettingsTestSupport.h"

#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ZRSettingsMenu.h"
#include "ui/preferences/ZRGeneralPreferencesViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Pane = ZRGeneralPreferencesViewController;
using E = ZREnginePreferences;
using Quality = ZRQualitySelectionPreference;

// A missing control is reported by name, but the null pointer is still returned: the ASSERT macros
// cannot be used in a function that returns a value.
template <typename T>
T* outlet(const Pane& pane, const char* name)
{
    T* control = pane.findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// setValue() does not emit editingFinished, so the signal is sent by hand to commit the number. A
// spin box also clamps to its range, so value has to lie within it.
void type(QSpinBox* field, int value)
{
    field->setValue(value);
    emit field->editingFinished();
}

class GeneralPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts = &ScriptedAlertPresenter::install();
        // The pane is a member and therefore already built when SetUp runs; its controls are
        // filled here before it is shown.
        pane.loadPreferences();
        pane.show();
    }
    QSpinBox* field(const char* name) { return outlet<QSpinBox>(pane, name); }
    QCheckBox* box(const char* name) { return outlet<QCheckBox>(pane, name); }

    ScriptedAlertPresenter* alerts = nullptr;
    Pane pane;
};
} // namespace

TEST_F(GeneralPane, HighConnectionCountsAskFirstAndCancelKeepsTheStoredValue)
{
    QSpinBox* connections = field("_maximumNumberOfConnectionsPerDownloadTextField");
    // 8 is stored without a question while 9 below asks first, so the two values stand on either
    // side of the limit.
    type(connections, 8);
    EXPECT_TRUE(alerts->asked().isEmpty());
    EXPECT_EQ(storedSetting(QStringLiteral("maximumNumberOfConnectionsPerDownload")).toInt(), 8);

    alerts->answer(ZRAlertFirstButtonReturn);
    type(connections, 9);
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { "Cancel", "Continue" }));
    EXPECT_EQ(storedSetting(QStringLiteral("maximumNumberOfConnectionsPerDownload")).toInt(), 8);
    // The spin box already held 9 when the question came up, so Cancel has to put the 8 back as
    // well as leave the setting alone.
    EXPECT_EQ(connections->value(), 8);

    alerts->answer(ZRAlertSecondButtonReturn);
    type(connections, 9);
    EXPECT_EQ(alerts->asked().size(), 2);
    EXPECT_EQ(storedSetting(QStringLiteral("maximumNumberOfConnectionsPerDownload")).toInt(), 9);
}

TEST_F(GeneralPane, TheSpeedLimitIsTypedInThousandsAndStoredInBytes)
{
    // 12,000,000 bytes are shown as 12,000,000 / 1000 = 12000 in the field.
    E::downloadThrottle.set(12'000'000);
    pane.loadPreferences();
    QCheckBox* limit = box("_perDownloadThrottleButton");
    QSpinBox* speed = field("_perDownloadThrottleTextField");
    EXPECT_TRUE(limit->isChecked());
    EXPECT_EQ(speed->value(), 12000);

    limit->click();
    EXPECT_FALSE(storedSetting(QStringLiteral("downloadThrottle")).isValid());
    EXPECT_FALSE(speed->isVisible());
    // Unticking removed the stored limit, so ticking starts again from 5,000,000 and not from the
    // earlier 12,000,000.
    limit->click();
    EXPECT_EQ(storedSetting(QStringLiteral("downloadThrottle")).toLongLong(), 5'000'000);
    EXPECT_EQ(speed->value(), 5000);
    EXPECT_TRUE(speed->isVisible());

    type(speed, 250);
    EXPECT_EQ(storedSetting(QStringLiteral("downloadThrottle")).toLongLong(), 250'000);
    type(speed, 0);
    // Typing 0 stores a real 0, which differs from the missing key that unticking leaves behind;
    // toLongLong() alone would not show this.
    EXPECT_TRUE(storedSetting(QStringLiteral("downloadThrottle")).isValid());
    EXPECT_EQ(storedSetting(QStringLiteral("downloadThrottle")).toLongLong(), 0);

    // The remainder is cut off and not rounded: 5,000,999 / 1000 gives 5000, not 5001.
    E::downloadThrottle.set(5'000'999);
    pane.loadPreferences();
    EXPECT_EQ(speed->value(), 5000);
    E::downloadThrottle.set(std::nullopt);
    pane.loadPreferences();
    EXPECT_FALSE(limit->isChecked());
    EXPECT_FALSE(speed->isVisible());
}

TEST_F(GeneralPane, QualityShowsTheSizeFieldsOnlyForTheCustomLimitAndFollowsTheMenu)
{
    // Registered before the first choice, so that the single post expected below can be counted.
    RecordingObserver changes(ZRSettingsMenu::qualitySelectionPreferenceDidChangeNotification);
    auto* quality = outlet<QComboBox>(pane, "_qualityPreferencePopUpButton");
    QWidget* sizes = outlet<QWidget>(pane, "_customSizeRestrictionsView");
    EXPECT_FALSE(sizes->isVisible());

    const int custom = quality->findData(int(Quality::CustomSizeLimit));
    // setCurrentIndex() does not emit activated, which Qt reserves for a choice by the user, so
    // the test sends that signal itself.
    quality->setCurrentIndex(custom);
    emit quality->activated(custom);
    EXPECT_EQ(storedSetting(QStringLiteral("qualitySelectionPreference")).toInt(), -2);
    EXPECT_TRUE(sizes->isVisible());
    EXPECT_EQ(changes.posts, 1);

    E::setCustomSizeLimit(QSize(1280, 720));
    pane.loadPreferences();
    // Committing one side must keep the other: the new width joins the stored height as 1920 x
    // 720, and only the next edit makes it 1920 x 1080.
    type(field("_customWidthRestrictionsTextField"), 1920);
    EXPECT_EQ(E::customSizeLimit(), QSize(1920, 720));
    type(field("_customHeightRestrictionsTextField"), 1080);
    EXPECT_EQ(E::customSizeLimit(), QSize(1920, 1080));

    // Chosen elsewhere, as the application's menu does.
    E::qualitySelectionPreference.set(Quality::HD);
    // The post carries no value, so the setting has to be written before it for the pane to find
    // the new quality.
    ZRNotificationCenter::defaultCenter().post(ZRSettingsMenu::qualitySelectionPreferenceDidChangeNotification);
    EXPECT_EQ(quality->currentData().toInt(), 720);
    EXPECT_FALSE(sizes->isVisible());
}

TEST_F(GeneralPane, BoxesWriteTheirSettingsAndTheSoundButtonFollowsTheSoundBox)
{
    const QList<std::pair<const char*, QString>> boxes {
        { "_automaticallyRemoveFinishedDownloadsButton", "automaticallyRemoveCompletedDownloads" },
        { "_preferMP4DownloadsButton", "preferMP4Downloads" },
        { "_forceMP4FormatButton", "forceMP4Downloads" },
        { "_putComputerToSleepButton", "ZRPutComputerToSleep" },
        { "_quitWhenDoneButton", "quitWhenDone" },
        { "_postNotificationButton", "postsNotificationWhenDone" },
    };
    // Comparing with the state before the click keeps the table independent of the defaults of the
    // individual settings.
    for (const auto& [name, key] : boxes) {
        QCheckBox* control = box(name);
        const bool before = control->isChecked();
        control->click();
        EXPECT_EQ(storedSetting(key).toBool(), !before) << name;
    }
    type(field("_maxNumberOfConcurrentDownloadsTextField"), 5);
    EXPECT_EQ(storedSetting(QStringLiteral("maxNumberOfConcurrentDownloads")).toInt(), 5);

    auto* soundSettings = outlet<QPushButton>(pane, "_soundSettingsButton");
    EXPECT_TRUE(soundSettings->isVisible());
    // The box starts ticked, as the visible button shows, so this one click turns the sound off.
    box("_playSoundButton")->click();
    EXPECT_FALSE(storedSetting(QStringLiteral("playsSoundWhenDone")).toBool());
    EXPECT_FALSE(soundSettings->isVisible());
    // Loading the settings again must not bring the button back while the sound is off.
    pane.loadPreferences();
    EXPECT_FALSE(soundSettings->isVisible());
}

TEST_F(GeneralPane, ResettingWarningsWritesFalseWithoutAsking)
{
    ZRApplicationPreferences::dontShowUGEWarning.set(true);
    ZRApplicationPreferences::suppressPlaylistPromptInUserGuidedExtraction.set(true);
    // The second round starts with both values already false and must end the same way: the keys
    // remain present and hold false instead of being removed.
    for (int round = 0; round < 2; ++round) {
        pane.resetWarnings();
        for (const QString key : { "HVDontShowUGEWarning", "ZRSuppressPlaylistPromptInUserGuidedExtraction" }) {
            EXPECT_TRUE(storedSetting(key).isValid()) << key.toStdString();
            EXPECT_FALSE(storedSetting(key).toBool()) << key.toStdString();
        }
    }
    EXPECT_TRUE(alerts->asked().isEmpty());
}

TEST(SoundSettings, ListsTheDesktopSoundsAfterTheBuiltInOnes)
{
    const QString root = TestEnvironment::current().root() + QStringLiteral("/sound-dirs");
    // Real audio is needed because the listing looks at a file's contents and not just at its
    // name.
    QFile wav(QStringLiteral(":/sounds/Finished-signal.wav"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly)) << "the application's sounds are linked in";
    const QByteArray audio = wav.readAll();
    // Creates the parent folders as needed. ASSERT_TRUE in here leaves only the lambda, so after a
    // failure the test itself continues.
    auto put = [&](const QString& path, const QByteArray& contents) {
        QDir().mkpath(QFileInfo(root + path).absolutePath());
        QFile file(root + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    // Six files give three labels: Blow exists in both places but is listed once, bell is found in
    // a subfolder, and notes.txt and text.wav are left out because they hold no audio.
    put(QStringLiteral("/home/sounds/Blow.wav"), audio);
    put(QStringLiteral("/home/sounds/freedesktop/stereo/bell.wav"), audio);
    put(QStringLiteral("/home/sounds/freedesktop/stereo/notes.txt"), "not a sound");
    put(QStringLiteral("/home/sounds/freedesktop/stereo/text.wav"), "plain text, whatever the name says");
    put(QStringLiteral("/system/sounds/basso.wav"), audio);
    put(QStringLiteral("/system/sounds/Blow.wav"), audio);

    QStringList labels;
    for (const SoundName& sound : Pane::SoundSettingsView::systemSoundNames({ root + "/home", root + "/system", root + "/missing" })) {
        EXPECT_FALSE(sound.fileName.has_value());
        labels << sound.label;
    }
    // The order ignores case, since a case-sensitive sort would put Blow first. The folder
    // /missing does not exist and simply adds nothing.
    EXPECT_EQ(labels, (QStringList { "basso", "bell", "Blow" }));

    Pane::SoundSettingsView view;
    QComboBox* success = view.successPicker();
    ASSERT_GE(success->count(), 1);
    EXPECT_EQ(success->itemText(0), QStringLiteral("Default"));
    EXPECT_EQ(success->currentIndex(), 0);
    EXPECT_EQ(view.failurePicker()->itemText(0), QStringLiteral("Default"));
}

TEST(SoundSettings, ChoosingASoundStoresItUnderItsKey)
{
    const QString data = TestEnvironment::current().dataHome() + QStringLiteral("/sounds");
    QDir().mkpath(data);
    // Copied before the view is created, so that the sound is there when its pickers are filled.
    QFile::copy(QStringLiteral(":/sounds/Failed-halt.wav"), data + QStringLiteral("/Glass.wav"));
    Pane::SoundSettingsView view;
    QComboBox* failure = view.failurePicker();
    const int glass = failure->findText(QStringLiteral("Glass"));
    ASSERT_GT(glass, 1) << "after the built-in sound and the divider";
    failure->setCurrentIndex(glass);
    emit failure->activated(glass);
    // A desktop sound is identified by its label alone and has no file name.
    EXPECT_EQ(ZRApplicationPreferences::failureSound(), (SoundName { std::nullopt, QStringLiteral("Glass") }));
    EXPECT_TRUE(storedSetting(QStringLiteral("ZRFailureSoundName")).isValid());
    // The success sound still has its default, so a choice in one picker does not leak into the
    // other.
    EXPECT_EQ(ZRApplicationPreferences::successfulSound(), SoundName::defaultSuccess());
}
