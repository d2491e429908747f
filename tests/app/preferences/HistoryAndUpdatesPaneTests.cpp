/*
 * Covers the history pane, with its two clear buttons and the switch for skipping duplicates, and
 * the updates pane. Each test brings the shared object or setting behind the pane into a known
 * state, clicks the real control found by its object name, and checks that state afterwards.
 * Clearing passes through a question, which the scripted presenter answers first with Cancel and
 * then with Clear.
 */
#include "preferences/SettingsTestSupport.h"

#include "ScriptedAlertPresenter.h"
#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "Updating/HVUpdateProvider.h"
#include "ui/preferences/ZRHistoryPreferencesViewController.h"
#include "ui/preferences/ZRUpdatesViewController.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(HistoryPane, ClearingAsksOnceAndOnlyClearEmptiesTheHistory)
{
    ZRCompletedDownloadsController& history = ZRCompletedDownloadsController::shared();
    ZRCompletedDownloadRecord record;
    record.url = QUrl(QStringLiteral("https://example.com/clip.mp4"));
    record.title = QStringLiteral("Clip");
    // Asserted because the checks after Cancel and Clear would mean nothing if the record had
    // never been stored.
    ASSERT_TRUE(history.addRecord(record));
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    ZRHistoryPreferencesViewController pane;
    auto* clear = pane.findChild<QPushButton*>(QStringLiteral("clearDownloadHistoryButton"));

    alerts.answer(ZRAlertFirstButtonReturn);
    clear->click();
    // The history is shared and its whole size is compared, so this test relies on finding it
    // empty at the start.
    EXPECT_EQ(history.records().size(), 1) << "Cancel keeps the history";
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("Do you really want to clear all history?"));
    EXPECT_EQ(alerts.lastAlert().informativeText, QStringLiteral("This action cannot be undone."));
    EXPECT_EQ(alerts.lastAlert().buttons, (QStringList { "Cancel", "Clear" }));
    EXPECT_FALSE(alerts.asked().last().asSheet);

    alerts.answer(ZRAlertSecondButtonReturn);
    clear->click();
    EXPECT_TRUE(history.records().isEmpty());
    // The count covers both clicks, one question each.
    EXPECT_EQ(alerts.asked().size(), 2) << "no second confirmation";
}

TEST(HistoryPane, ClearingTheGuidedExtractionHistoryAsksOnceAndOnlyClearEmptiesIt)
{
    DIRUvuz::HistoryController& pages = DIRUvuz::shared().historyController;
    pages.recordVisit(QUrl(QStringLiteral("https://example.com/watch")), QStringLiteral("Watch"));
    // Written to the file before clearing, so that the fresh controller at the end, which shares
    // no memory with this one, can show that clearing reached the file too.
    pages.save();
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    ZRHistoryPreferencesViewController pane;
    auto* clear = pane.findChild<QPushButton*>(QStringLiteral("clearUserGuidedExtractionHistoryButton"));
    alerts.answer(ZRAlertFirstButtonReturn);
    clear->click();
    EXPECT_EQ(pages.search(QStringLiteral("example"), 10).size(), 1) << "Cancel keeps the pages";
    alerts.answer(ZRAlertSecondButtonReturn);
    clear->click();
    EXPECT_TRUE(pages.search(QString(), 10).isEmpty());
    const DIRUvuz::HistoryController reread;
    EXPECT_TRUE(reread.search(QString(), 10).isEmpty()) << "gone from the file as well";
    EXPECT_EQ(alerts.asked().size(), 2);
}

TEST(HistoryPane, SkippingLinksInTheHistoryIsStoredAtOnceAndLoadedBack)
{
    // Without the key the box starts unticked, so the click below is known to turn it on, whatever
    // an earlier test stored.
    ZRPreferences::shared().remove(QStringLiteral("skipDuplicateDownloads"));
    ZRHistoryPreferencesViewController pane;
    pane.loadPreferences();
    auto* skip = pane.findChild<QCheckBox*>(QStringLiteral("_skipDuplicatesButton"));
    ASSERT_FALSE(skip->isChecked());
    skip->click();
    EXPECT_TRUE(storedSetting(QStringLiteral("skipDuplicateDownloads")).toBool());
    // A second pane has only the stored setting to go by, so its tick shows that the value was
    // saved and not just displayed.
    ZRHistoryPreferencesViewController reopened;
    reopened.loadPreferences();
    EXPECT_TRUE(reopened.findChild<QCheckBox*>(QStringLiteral("_skipDuplicatesButton"))->isChecked());
}

TEST(UpdatesPane, TheAutomaticCheckIsTheProvidersFlagAndCheckNowAsksTheProvider)
{
    // The provider is shared between tests, so both flags are set explicitly before the pane reads
    // them.
    HVUpdateProvider::shared().setAutomaticallyChecksForUpdates(true);
    HVUpdateProvider::shared().setAutomaticallyDownloadsUpdates(false);
    ZRUpdatesViewController pane;
    pane.loadPreferences();
    auto* automatic = pane.findChild<QCheckBox*>(QStringLiteral("_checkForUpdatesButton"));
    ASSERT_TRUE(automatic->isChecked());
    automatic->click();
    EXPECT_FALSE(HVUpdateProvider::shared().automaticallyChecksForUpdates());
    EXPECT_FALSE(storedSetting(QStringLiteral("HVAutomaticallyChecksForUpdates")).toBool());
    // Turning off the automatic check must leave the separate flag for downloading updates as it
    // was.
    EXPECT_FALSE(HVUpdateProvider::shared().automaticallyDownloadsUpdates());

    QSignalSpy finished(&HVUpdateProvider::shared(), &HVUpdateProvider::updateCheckFinished);
    pane.findChild<QPushButton*>(QStringLiteral("checkForUpdatesButton"))->click();
    // wait() counts only signals that arrive while it runs, so the check has to finish after
    // click() has returned, and within five seconds.
    EXPECT_TRUE(finished.wait(5000));
}
