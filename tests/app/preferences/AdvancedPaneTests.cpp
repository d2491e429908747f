/*
 * Checks how the advanced pane turns its controls into stored settings, what a reset touches, and
 * which files it accepts as a custom FFmpeg. Each test builds its own pane and loads it from the
 * stored values, then acts on a control or calls the pane, and reads the settings back from
 * storage. The chooser test works on small script files created under the test environment's root,
 * so no real FFmpeg is needed.
 */
#include "preferences/SettingsTestSupport.h"

#include "PlomtideCore/PTFFmpegLocator.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/preferences/ZRAdvancedPreferencesViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {
using Pane = ZRAdvancedPreferencesViewController;
using E = ZREnginePreferences;

// Creates a one-line shell script with exactly the given permissions, making parent folders as
// needed. The permissions are set after writing, so the creation defaults do not matter. A failure
// is reported but the path is still returned.
QString executable(const QString& path, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    EXPECT_TRUE(file.setPermissions(permissions));
    return path;
}

// Equals mode 0750: the group may read and run the file, but only the owner can write to it.
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
} // namespace

TEST(AdvancedPane, ThePopUpEncodesTheTwoSettingsAndABothTrueStoreShowsTheSecondItem)
{
    Pane pane;
    pane.loadPreferences();
    auto* popUp = pane.findChild<QComboBox*>(QStringLiteral("_forcedPostprocessingPopUpButton"));
    // Index 1 sets the first flag, 2 the second and 0 neither. Zero comes last, so it has to clear
    // the flag that index 2 has just set.
    const QList<std::tuple<int, bool, bool>> table { { 1, true, false }, { 2, false, true }, { 0, false, false } };
    for (const auto& [index, disabled, reencode] : table) {
        popUp->setCurrentIndex(index);
        // Qt sends this signal only for a user's choice, not for setCurrentIndex, so the test
        // sends it itself.
        emit popUp->activated(index);
        EXPECT_EQ(storedSetting(QStringLiteral("disableHLSAndDASHPostprocessing")).toBool(), disabled) << index;
        EXPECT_EQ(storedSetting(QStringLiteral("forceHLSAndDASHReencode")).toBool(), reencode) << index;
    }
    // The pop-up cannot produce this pair, but storage can hold it. The disabling flag then wins
    // and index 1 is shown.
    E::disableHLSAndDASHPostprocessing.set(true);
    E::forceHLSAndDASHReencode.set(true);
    pane.loadPreferences();
    EXPECT_EQ(popUp->currentIndex(), 1);
}

TEST(AdvancedPane, ResetWritesItsSetOfKeysAndLeavesTheOthers)
{
    // Values are chosen to differ from what a reset writes, so an untouched key would be noticed.
    // The two live stream settings are the opposite case: they must come out as set here, false
    // and true.
    E::runInAutomatedMode.set(true);
    E::areChunkedDownloadsEnabled.set(false);
    E::usesNativeM3U8Downloads.set(false);
    E::keepsFilesOfFailedDownloads.set(true);
    E::disableHLSAndDASHPostprocessing.set(true);
    E::usesTSForLiveStreams.set(false);
    E::interruptLiveStreamsOnLowDiskSpace.set(true);
    PTFFmpegLocator::customFFmpegPath.set(QStringLiteral("/opt/ffmpeg/ffmpeg"));
    Pane pane;
    pane.loadPreferences();
    pane.resetPreferences();

    const QList<std::pair<QString, bool>> reset {
        { "runInAutomatedMode", false }, { "areChunkedDownloadsEnabled", true }, { "usesNativeM3U8Downloads", true },
        { "keepsFilesOfFailedDownloads", false }, { "disableHLSAndDASHPostprocessing", false }, { "forceHLSAndDASHReencode", false },
        { "usesTSForLiveStreams", false }, { "interruptLiveStreamsOnLowDiskSpace", true },
    };
    for (const auto& [key, value] : reset)
        EXPECT_EQ(storedSetting(key).toBool(), value) << key.toStdString();
    // The path is removed from storage, not replaced by an empty text, so reading it gives an
    // invalid value.
    EXPECT_FALSE(storedSetting(QStringLiteral("customFFmpegPath")).isValid());
    // The pane is not loaded again after the reset, so the reset itself must have refreshed the
    // controls.
    EXPECT_EQ(pane.findChild<QComboBox*>(QStringLiteral("_forcedPostprocessingPopUpButton"))->currentIndex(), 0);
    EXPECT_TRUE(pane.findChild<QLineEdit*>(QStringLiteral("_customFFmpegToolPathControl"))->text().isEmpty());
}

TEST(AdvancedPane, TheFFmpegChooserTakesOnlyASafeExecutableNamedFFmpeg)
{
    const QString root = TestEnvironment::current().root() + QStringLiteral("/tools");
    const QString good = executable(root + QStringLiteral("/good/ffmpeg"), ownerOnly);
    // Each entry misses one requirement: the exact lower-case name, the execute permission, no
    // writing by others, or being there at all. Every file has its own folder, so names differing
    // only in case do not collide on file systems that ignore case.
    const QList<std::pair<QString, const char*>> refused {
        { executable(root + QStringLiteral("/case/FFmpeg"), ownerOnly), "another case" },
        { executable(root + QStringLiteral("/suffix/ffmpeg2"), ownerOnly), "an added character" },
        { executable(root + QStringLiteral("/plain/ffmpeg"), QFile::ReadOwner | QFile::WriteOwner), "not executable" },
        { executable(root + QStringLiteral("/open/ffmpeg"), ownerOnly | QFile::WriteOther), "writable by others" },
        { root + QStringLiteral("/missing/ffmpeg"), "missing" },
    };
    // A folder can carry the right name and execute permission, so it needs a refusal of its own.
    QDir().mkpath(root + QStringLiteral("/folder/ffmpeg"));

    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    Pane pane;
    pane.loadPreferences();
    // Stored first, so that each refusal below can be shown to keep the earlier choice.
    pane.chooseFFmpeg(good);
    EXPECT_EQ(storedSetting(QStringLiteral("customFFmpegPath")).toString(), good);
    EXPECT_TRUE(alerts.asked().isEmpty());
    for (const auto& [path, why] : refused) {
        pane.chooseFFmpeg(path);
        EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("This file cannot be used as FFmpeg.")) << why;
        EXPECT_EQ(storedSetting(QStringLiteral("customFFmpegPath")).toString(), good) << why;
    }
    EXPECT_TRUE(Pane::ffmpegRefusal(root + QStringLiteral("/folder/ffmpeg")).has_value());
    EXPECT_EQ(pane.findChild<QLineEdit*>(QStringLiteral("_customFFmpegToolPathControl"))->text(), good);
}
