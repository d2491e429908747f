/*
 * Runs downloads to their end in a MainWindowRig and checks what the main window does next:
 * counting successes, asking for a rating, recording history, notifying, hinting at support and
 * handing files to the media application. A scripted downloader is started and ended, the queue
 * manager reacts, and the rig's recording services and alert presenter keep what was asked for.
 * Work put off with a delay stays queued until runDelayed() is called.
 */
#include "main_window/MainWindowTestSupport.h"

#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
using ErrorType = ZRError::ErrorType;

// The counter starts at 8, so one success makes 9 and the failure adds nothing. The next two make
// 10 and 11: the prompt belongs to the step onto 10, and 11 must not repeat it.
TEST(MainWindowDownloadEnd, TheTenthSuccessAsksForARatingOnce)
{
    MainWindowRig rig;
    // Set after the rig is built, because its constructor resets the hub preferences.
    ZREnginePreferences::numberOfSuccessfulDownloads.set(8);
    rig.finished();
    rig.finished(ErrorType::HTTPError);
    rig.services.runDelayed(0);
    EXPECT_EQ(ZREnginePreferences::numberOfSuccessfulDownloads.get(), 9);
    EXPECT_FALSE(rig.services.events.contains(QStringLiteral("ratings")));

    rig.finished();
    rig.finished();
    // Both successes are in before the delayed work runs, so the count already stands at 11 and
    // the prompt still has to come exactly once.
    rig.services.runDelayed(0);
    EXPECT_EQ(ZREnginePreferences::numberOfSuccessfulDownloads.get(), 11);
    EXPECT_EQ(rig.services.events.count(QStringLiteral("ratings")), 1);
}

TEST(MainWindowDownloadEnd, OnlySuccessfulDownloadsAreRecordedInTheHistory)
{
    MainWindowRig rig;
    rig.finished(ErrorType::HTTPError, QStringLiteral("failed one"));
    rig.finished(ErrorType::Cancelled, QStringLiteral("cancelled one"));
    // The history is shared by the whole process; being empty here also gives the count of one
    // further down its meaning.
    EXPECT_TRUE(ZRCompletedDownloadsController::shared().records().isEmpty());
    EXPECT_EQ(ZREnginePreferences::numberOfSuccessfulDownloads.get(), 0);

    rig.finished(std::nullopt, QStringLiteral("good one"));
    const QList<ZRCompletedDownloadRecord> records = ZRCompletedDownloadsController::shared().records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().title, QStringLiteral("good one"));
    EXPECT_EQ(records.first().url, QUrl(QStringLiteral("http://127.0.0.1/video.mp4")));
}

TEST(MainWindowDownloadEnd, EveryEndIsAnnounced)
{
    MainWindowRig rig;
    rig.finished();
    rig.finished(ErrorType::Cancelled);
    EXPECT_EQ(rig.services.events.count(QStringLiteral("notification")), 2);
}

TEST(MainWindowDownloadEnd, TheSupportHintComesOnceAndNeverForACancellation)
{
    MainWindowRig rig;
    rig.finished(ErrorType::Cancelled);
    // The cancellation must not use up the one-time hint, since the failure that follows still has
    // to show it.
    EXPECT_TRUE(rig.alerts.asked().isEmpty());

    rig.finished(ErrorType::HTTPError, QStringLiteral("Clip"));
    ASSERT_EQ(rig.alerts.asked().size(), 1);
    // The rig's content was never shown, so the alert comes on its own and not as a sheet.
    EXPECT_FALSE(rig.alerts.asked().first().asSheet);
    EXPECT_TRUE(rig.alerts.lastAlert().messageText.contains(QStringLiteral("Trovik failed to download Clip.")));
    EXPECT_EQ(rig.alerts.lastAlert().informativeText, QStringLiteral("This message will only be displayed once."));
    EXPECT_TRUE(ZRMainWindowQueueManager::didShowSupportButtonHelpPopover.get());

    rig.finished(ErrorType::NotFound);
    EXPECT_EQ(rig.alerts.asked().size(), 1);
}

// Nobody answers in automated mode: neither prompt may wait for a dismissal.
TEST(MainWindowDownloadEnd, AutomatedModeAsksNothingAtTheTenthSuccessOrTheFirstFailure)
{
    MainWindowRig rig;
    ZREnginePreferences::runInAutomatedMode.set(true);
    ZREnginePreferences::numberOfSuccessfulDownloads.set(9);
    ZRLogCapture log;
    rig.finished();
    rig.finished(ErrorType::HTTPError, QStringLiteral("Clip"));
    // Delayed work runs while the mode is still on, so a prompt that was merely put off would show
    // up in the checks below.
    rig.services.runDelayed(0);
    ZREnginePreferences::runInAutomatedMode.set(false);

    EXPECT_TRUE(rig.alerts.asked().isEmpty());
    EXPECT_EQ(ZREnginePreferences::numberOfSuccessfulDownloads.get(), 10);
    EXPECT_FALSE(rig.services.events.contains(QStringLiteral("ratings")));
    EXPECT_TRUE(log.contains(QStringLiteral("Automated mode: not asking for a rating")));
    const QStringList notices = rig.services.events.filter(QStringLiteral("notice "));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QStringLiteral("Trovik failed to download Clip.")));
    EXPECT_TRUE(notices.first().endsWith(QStringLiteral(" / Automated mode enabled")));
    EXPECT_TRUE(log.contains(QStringLiteral("Automated mode: the support hint is shown as a floating notice")));
    // One entry has an empty URL, which is why its text ends in a space; the other carries the
    // download's URL.
    EXPECT_EQ(rig.services.events.filter(QStringLiteral("suppressed ")),
        (QStringList { QStringLiteral("suppressed 4 "), QStringLiteral("suppressed 5 http://127.0.0.1/video.mp4") }))
        << "both left-out prompts are kept for the While Away panel";
    EXPECT_TRUE(ZRMainWindowQueueManager::didShowSupportButtonHelpPopover.get());
}

// The extension is compared without regard to case, the download must have ended without an error,
// and the file must exist on disk. Each of the last three rows breaks one of these conditions:
// wrong type, error, missing file.
TEST(MainWindowDownloadEnd, OnlyCompleteMP4AndM4AFilesGoToTheMediaApplication)
{
    struct Case {
        const char* file;
        bool create;
        std::optional<ErrorType> error;
        bool handedOver;
    };
    const QList<Case> cases {
        { "clip.MP4", true, std::nullopt, true },
        { "song.m4a", true, std::nullopt, true },
        { "clip.mov", true, std::nullopt, false },
        { "broken.mp4", true, ErrorType::HTTPError, false },
        { "missing.mp4", false, std::nullopt, false },
    };
    ZREnginePreferences::addsFileToiTunesWhenDone.set(true);
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/media");
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        MainWindowRig rig;
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.file);
        if (c.create) {
            // An empty file is enough; it is closed as this block ends, before the download
            // starts.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        HubTestDownloader* downloader = rig.add();
        downloader->locateFile(path);
        downloader->start();
        downloader->end(c.error ? std::optional<ZRError>(ZRError { *c.error, QStringLiteral("failed") }) : std::nullopt);
        EXPECT_EQ(!rig.services.events.filter(QStringLiteral("media ")).isEmpty(), c.handedOver) << c.file;
    }
}

// A show name beats both the audio-only option and the preference, so Movie becomes TVShow.
// Without one, audio-only turns Movie into Music but leaves Podcast alone, and with neither the
// preference passes through unchanged.
TEST(MainWindowDownloadEnd, TheMediaKindFollowsShowNameAndAudio)
{
    using Kind = PTMediaAppsAppleScriptSupport::VideoKind;
    using Option = ZRDownloader::PostProcessingOption;
    struct Case {
        const char* name;
        Kind preference;
        std::optional<QString> showName;
        Option option;
        Kind expected;
    };
    const QList<Case> cases {
        { "preference", Kind::HomeVideo, std::nullopt, Option::None, Kind::HomeVideo },
        { "show", Kind::Movie, QStringLiteral("Show"), Option::AudioOnly, Kind::TVShow },
        { "audio only", Kind::Movie, std::nullopt, Option::AudioOnly, Kind::Music },
        { "podcast stays", Kind::Podcast, std::nullopt, Option::AudioOnly, Kind::Podcast },
    };
    ZREnginePreferences::addsFileToiTunesWhenDone.set(true);
    const QString path = TestEnvironment::current().root() + QStringLiteral("/clip.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const Case& c : cases) {
        MainWindowRig rig;
        ZREnginePreferences::iTunesMediaKind.set(int(c.preference));
        HubTestDownloader* downloader = rig.add();
        ZRDownloader::Metadata metadata = downloader->metadata();
        metadata.showName = c.showName;
        downloader->setMetadata(metadata);
        downloader->setPostprocessingOption(c.option);
        downloader->locateFile(path);
        downloader->start();
        downloader->end();
        // Comparing the whole list also proves that the file was handed over exactly once.
        EXPECT_EQ(rig.services.events.filter(QStringLiteral("media ")), QStringList { QStringLiteral("media clip.mp4 %1").arg(int(c.expected)) })
            << c.name;
    }
}
} // namespace
