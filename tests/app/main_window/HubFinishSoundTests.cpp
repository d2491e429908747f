/*
 * Checks which sound, if any, follows the end of a download, and how that sound's name becomes a
 * file to play. finishSound chooses from the error type, the stored names and whether the
 * application is in front; AlertAudioPlay then stays silent in quiet time or looks the name up and
 * passes a path to the shared player. The tests replace that player, the hub's hooks or the
 * desktop's quiet setting, so nothing is heard and the machine's own state does not matter.
 * Preferences are reset first because every stage reads them.
 */
#include "main_window/HubTestsSupport.h"

#include "SoundName.h"
#include "ui/main_window/AlertAudioPlay.h"
#include "ui/main_window/AlertSoundPlayer.h"
#include "ui/main_window/ZRDoNotDisturb.h"
#include "ui/main_window/ZRProgressManager.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPreferences.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
using Type = ZRError::ErrorType;

// Notes each path it is asked to play and reports success, so a test sees the result of the lookup
// without any sound output.
class RecordingSoundPlayer : public AlertSoundPlayer {
public:
    bool play(const QString& location) override
    {
        played->append(location);
        return true;
    }
    // Shared, so the list can still be read by a test after the player itself has been handed
    // over.
    std::shared_ptr<QStringList> played = std::make_shared<QStringList>();
};

// The list's pointer is copied before the move; afterwards the local player pointer is empty and
// could no longer be asked for it.
std::shared_ptr<QStringList> installRecordingPlayer()
{
    auto player = std::make_unique<RecordingSoundPlayer>();
    std::shared_ptr<QStringList> played = player->played;
    AlertSoundPlayer::setShared(std::move(player));
    return played;
}

ZRPreferences& preferences() { return ZRPreferences::shared(); }

// Every case starts from a store without sound or quiet-time settings.
class HubFinishSoundTest : public ::testing::Test {
protected:
    void SetUp() override { resetHubPreferences(); }
    // The desktop query is static, so a test's replacement would otherwise carry over into the
    // next one.
    void TearDown() override { ZRDoNotDisturb::setDesktopSetting(&ZRDoNotDisturb::gnomeBannersHidden); }
};
} // namespace

TEST_F(HubFinishSoundTest, FollowsTheErrorTypeAndWhetherTheApplicationIsInFront)
{
    struct Case {
        std::optional<Type> error;
        bool active;
        std::optional<QString> sound;
    };
    const QString success = QStringLiteral("Finished-signal");
    const QString failure = QStringLiteral("Failed-halt");
    // An unavailable destination or a failed connection is silent while the application is in
    // front, yet the same unavailable destination gives the failure sound when it is not. A
    // cancelled download sounds even in front.
    const Case cases[] = {
        { std::nullopt, true, success },
        { std::nullopt, false, success },
        { Type::RetryableFailure, true, failure },
        { Type::Cancelled, true, failure },
        { Type::Interrupted, true, failure },
        { Type::DestinationUnavailable, true, std::nullopt },
        { Type::ConnectionFailure, true, std::nullopt },
        { Type::DestinationUnavailable, false, failure },
        { Type::NotFound, false, failure },
    };
    for (const Case& c : cases) {
        HubTestDownloader downloader;
        if (c.error)
            downloader.endWith(*c.error);
        else
            downloader.end();
        const std::optional<SoundName> sound = ZRProgressManager::finishSound(downloader, c.active, preferences());
        // Compares optional with optional, so a missing sound is a result of its own and not
        // confused with an empty name.
        EXPECT_EQ(sound ? std::optional<QString>(sound->id()) : std::nullopt, c.sound)
            << "error " << (c.error ? int(*c.error) : 0) << " active " << c.active;
    }
}

TEST_F(HubFinishSoundTest, PlaysTheChosenSoundsFileNameOrItsLabel)
{
    SoundName::setSuccessfulSound(SoundName { QStringLiteral("Glass"), QStringLiteral("Glass label") }, preferences());
    // Without a file name the id falls back to the label, so "Basso" is what gets played. The
    // success sound has both, and there the file name wins over the label.
    SoundName::setFailureSound(SoundName { std::nullopt, QStringLiteral("Basso") }, preferences());
    HubTestDownloader good;
    good.end();
    HubTestDownloader bad;
    bad.endWith(Type::Cancelled);
    EXPECT_EQ(ZRProgressManager::finishSound(good, true, preferences())->id(), QStringLiteral("Glass"));
    EXPECT_EQ(ZRProgressManager::finishSound(bad, true, preferences())->id(), QStringLiteral("Basso"));
}

TEST_F(HubFinishSoundTest, RowStillHearsTheEndWhenNoSoundPlays)
{
    auto controller = makeHubTestController();
    QStringList sounds;
    ZRProgressManager::Hooks hooks;
    // Reporting the application as in front is what makes the first ending below silent.
    hooks.isApplicationActive = [] { return true; };
    hooks.applicationDelegateExists = [] { return false; };
    hooks.playSound = [&](const QString& name) { sounds.append(name); };
    ZRProgressManager hub(*controller, hooks);

    struct Row : QObject, ZRDownloaderProgressObserver {
        QList<int> states;
        void downloaderDidBegin(ZRDownloader*) override {}
        void downloaderDidFinish(ZRDownloader*) override {}
        void downloaderDidUpdateMetadata(ZRDownloader*, const ZRDownloader::Metadata&) override {}
        void downloaderDidUpdateProgress(ZRDownloader*, const ZRDownloader::Progress&) override {}
        void downloaderDidUpdateState(ZRDownloader*, ZRDownloader::State state) override { states.append(int(state)); }
    } row;
    auto* unwritable = new HubTestDownloader;
    auto* cancelled = new HubTestDownloader;
    controller->addDownloaders({ unwritable, cancelled });
    // The row is registered before the downloads end, since it has to hear the change of state
    // that ending causes.
    hub.addDownloaderProgressObserver(&row, unwritable);
    hub.addDownloaderProgressObserver(&row, cancelled);

    unwritable->endWith(Type::DestinationUnavailable);
    EXPECT_TRUE(sounds.isEmpty());
    cancelled->endWith(Type::Cancelled);
    EXPECT_EQ(sounds, QStringList { QStringLiteral("Failed-halt") });
    // One entry for each of the two endings, so the silent one reached the row just like the one
    // with a sound.
    EXPECT_EQ(row.states, QList<int>({ 6, 6 }));

    // Changed after the hub was built and still obeyed, so the preference is read when a download
    // ends. The count stays at the one earlier sound.
    ZREnginePreferences::playsSoundWhenDone.set(false);
    auto* silent = new HubTestDownloader;
    controller->addDownloaders({ silent });
    silent->end();
    EXPECT_EQ(sounds.size(), 1);
}

TEST_F(HubFinishSoundTest, DoNotDisturbFollowsTheDesktopTheFlagAndTheSchedule)
{
    struct Case {
        // An empty value means the desktop gives no answer.
        std::optional<bool> desktopHidesBanners;
        bool flag;
        qint64 start, end;
        QTime now;
        bool expected;
    };
    // Times are minutes since midnight: 600 is 10:00 and 720 is 12:00. Both ends belong to the
    // window, so 12:00 is quiet and 12:01, which is 721, is not. The flag or a desktop that hides
    // banners makes 15:00 quiet outside the window. In the night rows 23:30 is 1410, past the
    // start of 1320, and 6:59 is 419, before the end of 420; noon is neither.
    const Case cases[] = {
        { std::nullopt, false, 600, 720, QTime(11, 0), true },
        { std::nullopt, false, 600, 720, QTime(12, 1), false },
        { std::nullopt, false, 600, 720, QTime(12, 0), true },
        { std::nullopt, false, 600, 720, QTime(9, 59), false },
        { std::nullopt, true, 600, 720, QTime(15, 0), true },
        { true, false, 600, 720, QTime(15, 0), true },
        { false, false, 600, 720, QTime(15, 0), false },
        // A night window runs across midnight.
        { std::nullopt, false, 22 * 60, 7 * 60, QTime(23, 30), true },
        { std::nullopt, false, 22 * 60, 7 * 60, QTime(6, 59), true },
        { std::nullopt, false, 22 * 60, 7 * 60, QTime(12, 0), false },
    };
    for (const Case& c : cases) {
        preferences().setBoolean(QStringLiteral("doNotDisturb"), c.flag);
        preferences().setInteger(QStringLiteral("dndStart"), c.start);
        preferences().setInteger(QStringLiteral("dndEnd"), c.end);
        const auto desktop = [&c] { return c.desktopHidesBanners; };
        EXPECT_EQ(ZRDoNotDisturb::isEnabled(preferences(), c.now, desktop), c.expected)
            << c.now.toString().toStdString() << " " << c.start << "-" << c.end;
    }
}

TEST_F(HubFinishSoundTest, AlertAudioPlayStaysSilentUnderDoNotDisturb)
{
    const auto played = installRecordingPlayer();
    // Overrides only the desktop's answer; the flag and the schedule remain as the reset left
    // them.
    ZRDoNotDisturb::setDesktopSetting([] { return std::optional<bool>(true); });
    ZRLogCapture log;
    AlertAudioPlay(QStringLiteral("Finished-signal"));
    EXPECT_TRUE(played->isEmpty());
    // The whole log is compared, so a line about trying to play the sound would fail the test:
    // quiet time is decided before any lookup.
    EXPECT_EQ(log.lines(), QStringList { QStringLiteral("Not playing any sound as DND mode is enabled.") });
}

TEST_F(HubFinishSoundTest, AlertAudioPlayFindsOwnSoundsThenTheSoundFolders)
{
    const auto played = installRecordingPlayer();
    // With no answer from the desktop, the outcome does not depend on the quiet setting of the
    // machine running the test.
    ZRDoNotDisturb::setDesktopSetting([] { return std::optional<bool>(); });
    const QString themed = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/sounds/testtheme/stereo");
    ASSERT_TRUE(QDir().mkpath(themed));
    QFile file(themed + QStringLiteral("/bell.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four bytes are enough, because the recording player never decodes the file and only the
    // lookup is under test.
    file.write("RIFF");
    file.close();
    // The player reads WAV only, so a theme's Ogg sound is not offered to it.
    QFile ogg(themed + QStringLiteral("/chime.oga"));
    ASSERT_TRUE(ogg.open(QIODevice::WriteOnly));
    ogg.write("OggS");
    ogg.close();

    ZRLogCapture log;
    AlertAudioPlay(QStringLiteral("Finished-signal"));
    AlertAudioPlay(QStringLiteral("Failed-halt"));
    AlertAudioPlay(QStringLiteral("bell"));
    AlertAudioPlay(QStringLiteral("no-such-sound"));
    AlertAudioPlay(QStringLiteral("chime"));
    // This name would lead from the sounds folder back to the existing bell.wav, but a name
    // containing a path must not be followed.
    AlertAudioPlay(QStringLiteral("../sounds/testtheme/stereo/bell"));
    // Asked before the count is checked, because in that minute the calls above may have been
    // silenced.
    if (QTime::currentTime().hour() == 0 && QTime::currentTime().minute() == 0)
        GTEST_SKIP() << "midnight counts as quiet time";
    // Six calls leave three plays: two built-in sounds and the bell. The unknown name, the Ogg
    // file and the path add nothing.
    ASSERT_EQ(played->size(), 3);
    EXPECT_EQ(played->at(0), QStringLiteral(":/sounds/Finished-signal.wav"));
    EXPECT_EQ(played->at(1), QStringLiteral(":/sounds/Failed-halt.wav"));
    // The path handed to the player has links resolved, so the expected one is resolved the same
    // way.
    EXPECT_EQ(played->at(2), QFileInfo(file).canonicalFilePath());
    EXPECT_TRUE(log.contains(QStringLiteral("Will try to play sound with name 'no-such-sound'.")));
}

TEST_F(HubFinishSoundTest, SoundNamesFallBackToLegacyKeysThenDefaults)
{
    EXPECT_EQ(SoundName::successfulSound(preferences()).fileName, QStringLiteral("Finished-signal"));
    // A bare word under the older key serves as both file name and label.
    preferences().setString(QStringLiteral("ZRSoundName"), QStringLiteral("Ping"));
    preferences().setString(QStringLiteral("ZRFailureSoundName"), QStringLiteral("{broken"));
    EXPECT_EQ(SoundName::successfulSound(preferences()), (SoundName { QStringLiteral("Ping"), QStringLiteral("Ping") }));
    // Reading through the older key does not write the newer one.
    EXPECT_FALSE(preferences().contains(QStringLiteral("ZRSuccesfulSoundName")));
    // A stored value that cannot be parsed gives the default instead of being taken as a name.
    EXPECT_EQ(SoundName::failureSound(preferences()), SoundName::defaultFailure());

    const SoundName picked { std::nullopt, QStringLiteral("Tink") };
    SoundName::setSuccessfulSound(picked, preferences());
    // The older key still holds "Ping", so getting "Tink" back shows that the newer key comes
    // first. The absent file name also survives being stored.
    EXPECT_EQ(SoundName::successfulSound(preferences()), picked);
}
