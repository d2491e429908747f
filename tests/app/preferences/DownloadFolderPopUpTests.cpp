/*
 * Exercises the pop-up for choosing a download folder: the folders it lists, the setting it writes
 * and the question it asks while downloads wait to start. The fixture gives each test a queue of
 * test downloaders, a presenter that answers questions from a script, and a folder panel replaced
 * by a callback. A test sets the panel's answer, makes a choice through the pop-up and then
 * compares the menu, the stored setting and the folders held by the downloads themselves.
 */
#include "preferences/SettingsTestSupport.h"
#include "table_view/RowTestSupport.h"

#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/preferences/ZRDownloadDestinationPopUpButtonCell.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;

class DownloadFolderPopUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before a test makes its first choice, so that a question raised by the pop-up
        // meets a scripted answer instead of waiting for a user.
        alerts = &ScriptedAlertPresenter::install();
        for (const char* name : { "Movies", "Music", "Elsewhere" })
            ASSERT_TRUE(QDir().mkpath(folder(name)));
        popUp = std::make_unique<ZRDownloadDestinationPopUpButtonCell>(&queue.controller);
        // std::exchange hands out the prepared folder once and leaves std::nullopt behind, so a
        // panel opened again without a new answer counts as cancelled.
        popUp->setFolderPanel([this](QWidget*) { return std::exchange(nextPanelAnswer, std::nullopt); });
    }

    static QString folder(const char* name) { return TestEnvironment::current().root() + QStringLiteral("/folders/") + QLatin1String(name); }
    static QUrl folderURL(const char* name) { return QUrl::fromLocalFile(folder(name)); }

    void choose(const char* name)
    {
        nextPanelAnswer = folder(name);
        popUp->chooseFolder();
    }
    QStringList titles() const
    {
        QStringList result;
        // The divider has an empty text and is written as a dash, so one list comparison covers
        // order, dividers and number of items.
        for (int index = 0; index < popUp->count(); ++index)
            result << (popUp->itemText(index).isEmpty() ? QStringLiteral("—") : popUp->itemText(index));
        return result;
    }
    QString storedFolder() const { return QUrl(storedSetting(QStringLiteral("downloadFolderURL")).toString()).toLocalFile(); }

    RowTestDownloader* addDownload(State state, const std::optional<QUrl>& ownFolder = std::nullopt)
    {
        RowTestDownloader* downloader = queue.add();
        downloader->putInState(state);
        downloader->setCustomDestinationFolderURL(ownFolder);
        return downloader;
    }

    // Declared before popUp, so it is destroyed after it: the pop-up holds a pointer to this
    // queue's controller.
    RowTestQueue queue;
    ScriptedAlertPresenter* alerts = nullptr;
    std::unique_ptr<ZRDownloadDestinationPopUpButtonCell> popUp;
    std::optional<QString> nextPanelAnswer;
};
} // namespace

TEST_F(DownloadFolderPopUp, ChosenFoldersStandNewestFirstAndAreNotAddedTwice)
{
    EXPECT_EQ(titles(), (QStringList { "Downloads", "—", "Choose folder..." }));
    choose("Movies");
    choose("Music");
    EXPECT_EQ(titles(), (QStringList { "Downloads", "—", "Music", "Movies", "Choose folder..." }));
    EXPECT_EQ(popUp->currentText(), QStringLiteral("Music"));
    EXPECT_EQ(storedFolder(), folder("Music"));

    // Movies is already listed, so only the selection and the stored folder move; the list itself
    // keeps Music in front.
    choose("Movies");
    EXPECT_EQ(titles(), (QStringList { "Downloads", "—", "Music", "Movies", "Choose folder..." }));
    EXPECT_EQ(popUp->currentText(), QStringLiteral("Movies"));
    EXPECT_EQ(storedFolder(), folder("Movies"));
    EXPECT_TRUE(alerts->asked().isEmpty());

    // A new pop-up starts from the stored folder.
    ZRDownloadDestinationPopUpButtonCell again(&queue.controller);
    EXPECT_EQ(again.currentText(), QStringLiteral("Movies"));
    // The four items are Downloads, the divider, Movies and the entry that opens the panel. Music
    // is gone because the setting holds a single folder.
    EXPECT_EQ(again.count(), 4);
}

TEST_F(DownloadFolderPopUp, CancellingThePanelKeepsTheFolder)
{
    choose("Movies");
    // A click on the last entry leaves the pop-up showing that entry, so cancelling has to bring
    // the selection back to Movies as well as keep the setting.
    popUp->setCurrentIndex(popUp->count() - 1);
    nextPanelAnswer = std::nullopt;
    popUp->chooseFolder();
    EXPECT_EQ(popUp->currentText(), QStringLiteral("Movies"));
    EXPECT_EQ(storedFolder(), folder("Movies"));
}

TEST_F(DownloadFolderPopUp, ContinueKeepsWaitingDownloadsOnThePreviousFolderAndApplyLeavesThemAlone)
{
    // The second button is Continue: both waiting downloads get Movies as their own folder, even
    // the one that had Elsewhere. The first is Apply: neither is touched, so one still has no
    // folder of its own and the other keeps Elsewhere.
    const struct {
        int answer;
        std::optional<QUrl> waiting;
        std::optional<QUrl> waitingWithOwn;
    } cases[] = {
        { ZRAlertSecondButtonReturn, folderURL("Movies"), folderURL("Movies") },
        { ZRAlertFirstButtonReturn, std::nullopt, folderURL("Elsewhere") },
    };
    for (const auto& c : cases) {
        // Each round begins on Movies with an empty queue, so the question counted below comes
        // from the switch to Music alone.
        choose("Movies");
        RowTestDownloader* waiting = addDownload(State::WaitingToStart);
        RowTestDownloader* waitingWithOwn = addDownload(State::WaitingToStart, folderURL("Elsewhere"));
        RowTestDownloader* paused = addDownload(State::Paused);
        RowTestDownloader* running = addDownload(State::Downloading, folderURL("Elsewhere"));
        // The presenter keeps the questions of earlier rounds, so the check compares with this
        // count and not with a fixed number.
        const qsizetype askedBefore = alerts->asked().size();

        alerts->answer(c.answer);
        choose("Music");
        ASSERT_EQ(alerts->asked().size(), askedBefore + 1) << c.answer;
        EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { "Apply", "Continue" }));
        EXPECT_EQ(alerts->lastAlert().informativeText, QStringLiteral("If you wish for them to download to 'Movies' instead, click on Continue."));
        EXPECT_EQ(waiting->customDestinationFolderURL(), c.waiting) << c.answer;
        EXPECT_EQ(waitingWithOwn->customDestinationFolderURL(), c.waitingWithOwn) << c.answer;
        EXPECT_EQ(paused->customDestinationFolderURL(), std::nullopt) << c.answer;
        EXPECT_EQ(running->customDestinationFolderURL(), folderURL("Elsewhere")) << c.answer;
        EXPECT_EQ(storedFolder(), folder("Music"));
        // Without this, the downloads would still be waiting when the next round goes back to
        // Movies, and that choice would ask a question too.
        queue.controller.removeDownloaders({ waiting, waitingWithOwn, paused, running });
    }
}

TEST_F(DownloadFolderPopUp, ChoosingDownloadsAgainSavesAndAsksAgain)
{
    addDownload(State::WaitingToStart);
    popUp->clearPath();
    // Downloads is already selected by now, yet the second call asks again, which makes two
    // questions.
    popUp->clearPath();
    EXPECT_EQ(alerts->asked().size(), 2);
    EXPECT_EQ(popUp->currentIndex(), 0);
    EXPECT_EQ(storedFolder(), ZREnginePreferences::defaultDownloadsFolderURL().toLocalFile());

    // The same folder chosen again in the panel changes nothing and asks nothing.
    choose("Movies");
    choose("Movies");
    // Two questions from clearPath() and one from the first switch to Movies; the repeated Movies
    // adds none.
    EXPECT_EQ(alerts->asked().size(), 3);
    EXPECT_EQ(popUp->currentText(), QStringLiteral("Movies"));
}
