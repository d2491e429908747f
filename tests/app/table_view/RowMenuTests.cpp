/*
 * Checks the context menu of a download row: which items it offers in each state, and what those
 * items do when triggered. A shared fixture puts a downloader into a queue, binds it to one row
 * and builds the menu from that row. The tests then compare the menu's titles as a list or trigger
 * single items and read the outcome from the downloader, the clipboard or the queue's recorded
 * service calls. Questions put to the user are answered from a script that has to be set before
 * the item is triggered. Several tests keep a menu open while the download moves on, because an
 * action has to look at the state again when it runs.
 */
#include "table_view/RowTestSupport.h"
#include "LoopbackHttpServer.h"
#include "ScriptedAlertPresenter.h"

#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadRowActions.h"
#include "ui/main_window/table_view/ZRDownloadRowMenu.h"
#include "PlomtideUI/PTDelayedStartController.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;



class RowMenu : public ::testing::Test {
protected:
    // Declared before the row so that it is destroyed after it: members go in reverse order, and
    // the row may still point at a downloader from this queue.
    RowTestQueue queue;
    ZRDownloadCollectionViewItem row;

    // Adds the downloader to the queue, arranges it and only then binds it to the row, so the row
    // first meets it in its final state. Without a downloader argument a plain RowTestDownloader
    // is made. A test may call this repeatedly; the one row is then bound to the newest downloader
    // while the earlier ones stay in the queue.
    RowTestDownloader* bound(const std::function<void(RowTestDownloader&)>& arrange = {}, RowTestDownloader* downloader = nullptr)
    {
        downloader = queue.add(downloader ? downloader : new RowTestDownloader);
        if (arrange)
            arrange(*downloader);
        row.setDownloader(downloader);
        return downloader;
    }
    // Each call builds a new menu from the row's present state, and the caller owns it. In an
    // expression such as rowMenuItem(*menu(), ...)->trigger() the temporary lives until the full
    // statement ends, so the action is still there while it runs. A pointer kept beyond that
    // statement would dangle, which is why tests that need the action later store the menu first.
    std::unique_ptr<ZRDownloadRowMenu> menu() { return std::unique_ptr<ZRDownloadRowMenu>(row.makeContextMenu()); }
    // Builds the menu, lets the download move on, then chooses the item.
    void chooseAfter(const QString& title, const std::function<void()>& meanwhile)
    {
        const std::unique_ptr<ZRDownloadRowMenu> opened = menu();
        QAction* chosen = rowMenuItem(*opened, title);
        // A fatal assertion returns from this helper only, so the calling test carries on with its
        // next line. It also requires the helper to return void.
        ASSERT_NE(chosen, nullptr) << title.toStdString();
        meanwhile();
        chosen->trigger();
    }
};

// The block shared by the expected lists below. A "-" stands for a separator.
const QStringList linkAndFileItems { "Open URL in Browser", "Copy URL", "-", "Rename..." };
} // namespace

TEST_F(RowMenu, ItemsFollowTheStateAndTheError)
{
    // One row of the table: a label for the failure trace, the steps that bring the download into
    // its state, and the complete list of titles in order.
    struct Case {
        const char* name;
        std::function<void(RowTestDownloader&)> arrange;
        QStringList expected;
    };
    const QStringList tail { "-", "Save Metadata JSON..." };
    const QStringList quickLook { "-", "Quick Look" };
    const QStringList postprocessing { "Postprocessing [As Set in Settings]", "-" };
    // The lists differ by phase: the Postprocessing choice appears while waiting, running or
    // paused, but not during preparation or once converting has begun. The destination folder can
    // be picked only before the download starts, so the running and converting lists leave it out.
    const QStringList beforeStart = QStringList { "Priority", "-" } + linkAndFileItems + QStringList { "Select Destination Folder..." } + tail;
    const QStringList waiting = QStringList { "Priority" } + postprocessing + linkAndFileItems + QStringList { "Select Destination Folder..." } + tail;
    const QStringList running = QStringList { "Priority" } + postprocessing + linkAndFileItems + tail;
    const QStringList converting = QStringList { "Priority", "-" } + linkAndFileItems + tail;
    // Ends with a separator because the link items always follow it here. Code that appends
    // something else starting with a separator has to drop this last entry first.
    const QStringList finished = QStringList { "Open in External Application", "Open With", "-", "Reveal in Folder", "-", "Remove", "-" };
    auto live = [](RowTestDownloader& d) { d.setSelectedQuality(rowTestLiveQuality()); };
    // With a reportable error, "Report..." takes the visible place and user-guided extraction
    // becomes its alternate, marked "alt:". Otherwise user-guided extraction is an ordinary item
    // and no report is offered.
    auto failed = [&](bool reportable) {
        QStringList items { "Retry", "-" };
        items << (reportable ? QStringList { "Report...", "alt:Open in User-Guided Extraction" } : QStringList { "Open in User-Guided Extraction" });
        return items + QStringList { "-" } + linkAndFileItems + tail + QStringList { "-", "Remove" };
    };
    QList<Case> cases {
        { "preparing", [](RowTestDownloader& d) { d.putInState(State::Preparing); }, QStringList { "Stop" } + beforeStart },
        { "waiting", [](RowTestDownloader&) {}, QStringList { "Start", "Remove" } + waiting },
        { "queued for preparation begins with the priority", [](RowTestDownloader& d) { d.putInState(State::QueuedForPreparation); }, beforeStart },
        { "paused", [](RowTestDownloader& d) { d.start(); d.pause(); }, QStringList { "Resume", "Stop" } + running },
        { "downloading", [](RowTestDownloader& d) { d.start(); }, QStringList { "Pause", "Stop" } + running },
        { "postprocessing", [](RowTestDownloader& d) { d.putInState(State::Postprocessing); }, QStringList { "Pause", "Stop" } + converting },
        { "finished", [](RowTestDownloader& d) { d.end(); }, finished + linkAndFileItems + tail },
        { "a live stream waiting", live,
            QStringList { "Start", "Remove", "Set Start Date...", "Set Stop Date...", "-" } + waiting + quickLook },
        { "a live stream recording", [&](RowTestDownloader& d) { live(d); d.start(); },
            QStringList { "Pause", "Stop", "Set Stop Date...", "-" } + running + quickLook },
        { "a live stream converting", [&](RowTestDownloader& d) { live(d); d.putInState(State::Postprocessing); },
            QStringList { "Pause", "Stop", "Set Stop Date...", "-" } + converting + quickLook },
        { "a recorded live stream", [&](RowTestDownloader& d) { live(d); d.end(); }, finished + linkAndFileItems + tail + quickLook },
        { "a referer and a thumbnail", [](RowTestDownloader& d) {
              d.setRefererURL(QUrl("https://www.example.com/watch?v=1"));
              ZRDownloader::Metadata metadata;
              metadata.previewImageURL = QUrl("https://img.example.com/1.jpg");
              d.setMetadata(metadata);
              d.end();
          },
            { "Open in External Application", "Open With", "-", "Reveal in Folder", "-", "Remove", "-", "Open URL in Browser", "Copy URL",
                "alt:Copy Download URL", "-", "Rename...", "-", "Save Thumbnail Image...", "Save Metadata JSON..." } },
    };
    // Four error types lead to the reportable menu and the four in the next loop to the other one.
    // An error type in neither loop is not covered by this table.
    for (const ErrorType type : { ErrorType::Unknown, ErrorType::HTTPError, ErrorType::NotFound, ErrorType::DestinationUnavailable })
        cases.append({ "a reportable error", [type](RowTestDownloader& d) { d.endWith(type); }, failed(true) });
    for (const ErrorType type : { ErrorType::ConnectionFailure, ErrorType::Cancelled, ErrorType::Interrupted, ErrorType::NeedsUserGuidedExtraction })
        cases.append({ "an error not worth a report", [type](RowTestDownloader& d) { d.endWith(type); }, failed(false) });

    // Every case gets its own downloader, so no state carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bound(c.arrange);
        EXPECT_EQ(rowMenuTitles(*menu()), c.expected);
    }

    // With the conversion program's presets, a finished download can go there, failed or not.
    const RowTestVantile vantile;
    const QStringList sent { "-", "Open URL in Browser", "Copy URL", "-", "Rename...", "Send to Vantile", "-", "Save Metadata JSON..." };
    bound([](RowTestDownloader& d) { d.end(); });
    // The finished list ends with a separator and the sent list begins with one, so the last of
    // its seven entries is cut off before joining.
    EXPECT_EQ(rowMenuTitles(*menu()), finished.mid(0, finished.size() - 1) + sent);
    bound([](RowTestDownloader& d) { d.endWith(ErrorType::NotFound); });
    // The first four entries are Retry, a separator, "Report..." and its alternate, already
    // checked above. Index 4 is the separator where the shared part begins.
    EXPECT_EQ(rowMenuTitles(*menu()).mid(4), sent + QStringList({ "-", "Remove" }));
    bound([](RowTestDownloader& d) { d.start(); });
    EXPECT_FALSE(rowMenuTitles(*menu()).contains("Send to Vantile")) << "not before the file is there";
}

TEST_F(RowMenu, NeverTwoSeparatorsInARowNorOneAtEitherEnd)
{
    const RowTestVantile vantile;
    // Walks the states by their numeric values. A state with a value above 6 would be left out
    // until this bound is raised.
    for (int state = 0; state <= 6; ++state) {
        for (const bool liveAndFailed : { false, true }) {
            SCOPED_TRACE(testing::Message() << "state " << state << (liveAndFailed ? ", live with an error" : ""));
            bound([&](RowTestDownloader& d) {
                d.setRefererURL(QUrl("https://www.example.com/page"));
                if (liveAndFailed)
                    d.setSelectedQuality(rowTestLiveQuality());
                // Finished is reached through end() or endWith(), since only there does the flag
                // add an error. In the other states the flag merely selects the live quality.
                if (state == int(State::Finished))
                    liveAndFailed ? d.endWith(ErrorType::HTTPError) : d.end();
                else
                    d.putInState(State(state));
            });
            const QStringList shown = rowMenuTitles(*menu());
            // Fatal, because first() and last() below need a list with at least one entry.
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_NE(shown.first(), "-");
            EXPECT_NE(shown.last(), "-");
            // Joining turns two neighbouring separators into a searchable text: Stop, "-", "-",
            // "Rename..." becomes "Stop|-|-|Rename...", which contains "-|-". A single separator
            // gives "Stop|-|Rename..." and does not match.
            EXPECT_FALSE(shown.join(u'|').contains("-|-")) << shown.join(u'|').toStdString();
        }
    }
}

TEST_F(RowMenu, AltSwapsEachAlternateForTheItemBeforeIt)
{
    // Produces two pairs at once: the reportable error gives "Report..." with its alternate, and
    // the referer gives "Copy URL" with "Copy Download URL".
    bound([](RowTestDownloader& d) { d.setRefererURL(QUrl("https://www.example.com/page")); d.endWith(ErrorType::HTTPError); });
    const std::unique_ptr<ZRDownloadRowMenu> opened = menu();
    // Reads the actions anew on every call, so the same open menu can be compared before and after
    // the switch.
    auto visible = [&] {
        QStringList shown;
        for (const QAction* action : opened->actions())
            if (action->isVisible() && !action->isSeparator())
                shown << action->text();
        return shown;
    };
    EXPECT_TRUE(visible().contains("Report..."));
    EXPECT_FALSE(visible().contains("Copy Download URL"));
    opened->setAlternatesShown(true);
    EXPECT_FALSE(visible().contains("Report..."));
    EXPECT_FALSE(visible().contains("Copy URL"));
    EXPECT_TRUE(visible().contains("Open in User-Guided Extraction"));
    EXPECT_TRUE(visible().contains("Copy Download URL"));
}

TEST_F(RowMenu, PriorityChecksTheCurrentValueAndStoresTheChoice)
{
    RowTestDownloader* downloader = bound([](RowTestDownloader& d) { d.setPriority(ZRDownloader::Priority::Low); });
    const std::unique_ptr<ZRDownloadRowMenu> opened = menu();
    QMenu* priorities = rowMenuItem(*opened, "Priority")->menu();
    ASSERT_NE(priorities, nullptr);
    // The loop below uses one index for both lists, so it relies on equal sizes and on the submenu
    // keeping the order of allPriorities().
    ASSERT_EQ(priorities->actions().size(), ZRDownloader::allPriorities().size());
    for (qsizetype i = 0; i < priorities->actions().size(); ++i)
        EXPECT_EQ(priorities->actions()[i]->isChecked(), ZRDownloader::allPriorities()[i] == ZRDownloader::Priority::Low);
    rowMenuItem(*priorities, ZRDownloader::localizedName(ZRDownloader::Priority::High))->trigger();
    EXPECT_EQ(downloader->priority(), ZRDownloader::Priority::High);
}

TEST_F(RowMenu, CopyURLTakesTheRefererAndTheAlternateTheDownloadLink)
{
    const QUrl link("https://cdn.example.com/v/clip.mp4");
    const QUrl page("https://www.example.com/watch?v=clip");
    bound({}, new RowTestDownloader(link));
    rowMenuItem(*menu(), "Copy URL")->trigger();
    // The clipboard is shared by the whole application and keeps its content between steps, so
    // each check below expects a different link from the one before.
    EXPECT_EQ(QApplication::clipboard()->text(), link.toString()) << "without a referer, the download's own link";

    bound([&](RowTestDownloader& d) { d.setRefererURL(page); }, new RowTestDownloader(link));
    rowMenuItem(*menu(), "Copy URL")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), page.toString());
    // The address is offered as a URL list as well as plain text, so programs that accept only one
    // of the two can still paste it.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls(), QList<QUrl> { page });
    rowMenuItem(*menu(), "Copy Download URL")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), link.toString());

    bound([&](RowTestDownloader& d) { d.setRefererURL(link); }, new RowTestDownloader(link));
    EXPECT_EQ(rowMenuItem(*menu(), "Copy Download URL"), nullptr) << "a referer equal to the link adds nothing";
}

TEST_F(RowMenu, OnlyWebLinksOpenInTheBrowser)
{
    bound([](RowTestDownloader& d) { d.setRefererURL(QUrl("https://www.example.com/page")); });
    rowMenuItem(*menu(), "Open URL in Browser")->trigger();
    EXPECT_EQ(queue.services->opened, QList<QUrl> { QUrl("https://www.example.com/page") });

    // None of these uses a web scheme. The item stays in the menu but is disabled, and triggering
    // it anyway must not reach the opening service.
    for (const char* referer : { "file:///etc/passwd", "javascript:alert(1)", "smb://host/share" }) {
        SCOPED_TRACE(referer);
        bound([&](RowTestDownloader& d) { d.setRefererURL(QUrl(referer)); });
        const std::unique_ptr<ZRDownloadRowMenu> opened = menu();
        QAction* browser = rowMenuItem(*opened, "Open URL in Browser");
        EXPECT_FALSE(browser->isEnabled());
        browser->trigger();
    }
    // The one entry is the https page opened above; a larger count would mean that one of the
    // three other links got through.
    EXPECT_EQ(queue.services->opened.size(), 1);
}

TEST_F(RowMenu, EachActionIsIgnoredWhenTheStateNoLongerFits)
{
    RowTestDownloader* d = bound();
    // Paused is the telling state here: had the old Start item acted, the download would be
    // running again.
    chooseAfter("Start", [&] { d->start(); d->pause(); });
    EXPECT_EQ(d->state(), State::Paused) << "Start on a paused download must not resume it";

    d = bound([](RowTestDownloader& x) { x.start(); });
    // The download is paused, resumed and stopped behind the open menu, so the Pause item meets a
    // finished download and must leave it that way.
    chooseAfter("Pause", [&] { d->pause(); d->resume(); d->stop(); });
    EXPECT_EQ(d->state(), State::Finished);

    d = bound([](RowTestDownloader& x) { x.start(); x.pause(); });
    chooseAfter("Resume", [&] { d->stop(); });
    EXPECT_EQ(d->state(), State::Finished);

    d = bound([](RowTestDownloader& x) { x.start(); });
    // end() finishes without an error, so an error found afterwards could only come from the
    // outdated Stop item.
    chooseAfter("Stop", [&] { d->end(); });
    EXPECT_FALSE(d->error()) << "a finished download is not stopped into a cancellation";

    d = bound([](RowTestDownloader& x) { x.putInState(State::Preparing); });
    chooseAfter("Stop", [&] { d->putInState(State::WaitingToStart); });
    // A Stop chosen during preparation must not cancel anything once the preparation is over, so
    // no cancellation may be recorded and the download keeps waiting.
    EXPECT_TRUE(queue.services->cancelled.isEmpty());
    EXPECT_EQ(d->state(), State::WaitingToStart);

    d = bound([](RowTestDownloader& x) { x.endWith(ErrorType::Unknown); });
    chooseAfter("Retry", [&] { d->restart(); });
    EXPECT_EQ(d->state(), State::Downloading);

    d = bound([](RowTestDownloader& x) { x.start(); });
    chooseAfter("Priority", [&] { d->end(); });
    // Triggering the "Priority" entry itself sets no value, so the action is also called directly
    // on the finished download.
    ZRDownloadRowActions(&row, d).setPriority(ZRDownloader::Priority::High);
    EXPECT_NE(d->priority(), ZRDownloader::Priority::High) << "a finished download keeps its priority";

    d = bound();
    queue.services->folderAnswer = QStringLiteral("/tmp");
    // Starts the download while the folder question is still open. The state therefore has to be
    // checked after the answer, not only when the item is chosen.
    queue.services->whileChoosingFolder = [&] { d->start(); };
    rowMenuItem(*menu(), "Select Destination Folder...")->trigger();
    EXPECT_FALSE(d->customDestinationFolderURL()) << "chosen after the download started: dropped";
    // The hook captures the variable d by reference and would start the next downloader as well.
    // Without this reset the accepted case below would fail.
    queue.services->whileChoosingFolder = nullptr;
    d = bound();
    rowMenuItem(*menu(), "Select Destination Folder...")->trigger();
    EXPECT_EQ(d->customDestinationFolderURL(), QUrl::fromLocalFile("/tmp"));

    d = bound([](RowTestDownloader& x) { x.placeFile(QUrl::fromLocalFile("/tmp/clip.mp4")); x.end(); });
    // This menu is built while the file is finished and kept across the restart, so its file
    // actions run when the download is no longer finished.
    const std::unique_ptr<ZRDownloadRowMenu> finished = menu();
    d->restart();
    rowMenuItem(*finished, "Reveal in Folder")->trigger();
    rowMenuItem(*finished, "Open in External Application")->trigger();
    EXPECT_TRUE(queue.services->revealed.isEmpty());
    EXPECT_TRUE(queue.services->opened.isEmpty());
}

TEST_F(RowMenu, RenameKeepsTheTitleAFileNameInItsOwnFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A real file on disk that the new name can collide with. With the MP4 quality selected below,
    // both "Taken" and "Taken.mp4" lead to it.
    QFile taken(folder.filePath("Taken.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    RowTestDownloader* downloader = bound([&](RowTestDownloader& d) {
        ZRDownloader::Metadata metadata;
        metadata.title = QStringLiteral("Old title");
        d.setMetadata(metadata);
        d.setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::MP4, 1280, 720));
        d.placeFile(QUrl::fromLocalFile(folder.filePath("Old title.mp4")));
    });

    // Covers path separators, the parent folder, empty and blank names, and a name already taken
    // in the folder.
    for (const char* refused : { "../x", "a/b", "", "   ", "..", "Taken", "Taken.mp4" }) {
        SCOPED_TRACE(refused);
        alerts.answer(ZRAlertFirstButtonReturn, false, QString::fromUtf8(refused));
        rowMenuItem(*menu(), "Rename...")->trigger();
        EXPECT_EQ(downloader->metadata().title, QStringLiteral("Old title"));
        // Each refused name adds two alerts, the question and the explanation, so the total stays
        // even after every pass. A refusal without an explanation would make it odd.
        EXPECT_EQ(alerts.asked().size() % 2, 0) << "the refusal is explained";
    }
    EXPECT_EQ(alerts.asked().first().alert.accessoryTextField, QStringLiteral("Old title"));

    // The second button cancels, so the typed name must be ignored even though it would be valid.
    alerts.answer(ZRAlertSecondButtonReturn, false, QStringLiteral("Cancelled name"));
    rowMenuItem(*menu(), "Rename...")->trigger();
    EXPECT_EQ(downloader->metadata().title, QStringLiteral("Old title"));

    alerts.answer(ZRAlertFirstButtonReturn, false, QStringLiteral("New title"));
    rowMenuItem(*menu(), "Rename...")->trigger();
    EXPECT_EQ(downloader->metadata().title, QStringLiteral("New title"));
    // A title typed by the user is marked as custom and locked in addition to being stored.
    EXPECT_TRUE(downloader->metadata().hasCustomTitle);
    EXPECT_TRUE(downloader->metadata().isTitleLocked);
}

TEST_F(RowMenu, SaveMetadataWritesTheJSONWhereThePanelSays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    bound([&](RowTestDownloader& d) {
        ZRDownloader::Metadata metadata;
        metadata.title = QStringLiteral("Clip");
        d.setMetadata(metadata);
        d.placeFile(QUrl::fromLocalFile(folder.filePath("Clip.mp4")));
        d.end();
    });
    // Deliberately different from the suggested Clip.json, so finding the data here shows that the
    // panel's answer was used and not the suggestion.
    queue.services->saveFileAnswer = folder.filePath("saved.json");
    rowMenuItem(*menu(), "Save Metadata JSON...")->trigger();
    EXPECT_EQ(queue.services->suggestedSavePaths, QStringList { folder.filePath("Clip.json") }) << "beside the file";
    QFile saved(folder.filePath("saved.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Clip"));
}

TEST_F(RowMenu, ALiveStreamTakesAStartAndAStopDate)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    RowTestDownloader* downloader = bound([](RowTestDownloader& d) { d.setSelectedQuality(rowTestLiveQuality()); });
    // Two hours ahead, turned into text in the format the dialog reads. Later checks compare texts
    // in this same format, because a date parsed from it may have lost precision.
    const QString start = QDateTime::currentDateTime().addSecs(7200).toString(PTDelayedStartController::dateFormat);
    alerts.answer(ZRAlertFirstButtonReturn, false, start);
    rowMenuItem(*menu(), "Set Start Date...")->trigger();
    // The controller is shared by the whole process and finds the task by the downloader's uuid.
    // Cancelling it below also keeps it from outliving this test.
    const std::optional<PTScheduledTask> task = PTDelayedStartController::shared().scheduledTask(downloader->uuid());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->fireDate.toString(PTDelayedStartController::dateFormat), start);
    EXPECT_EQ(downloader->priority(), ZRDownloader::Priority::Manual) << "it waits for its date, not for the queue";
    EXPECT_TRUE(PTDelayedStartController::shared().cancelTask(downloader->uuid()));
    EXPECT_EQ(downloader->priority(), ZRDownloader::Priority::Normal) << "a cancelled start gives it back to the queue";

    ASSERT_FALSE(alerts.asked().isEmpty());
    const QString stop = QDateTime::currentDateTime().addSecs(600).toString(PTDelayedStartController::dateFormat);
    alerts.answer(ZRAlertFirstButtonReturn, false, stop);
    rowMenuItem(*menu(), "Set Stop Date...")->trigger();
    EXPECT_EQ(alerts.asked().last().alert.messageText, "Select date when to stop live stream recording:");
    const QDateTime proposed = QDateTime::fromString(*alerts.asked().last().alert.accessoryTextField, PTDelayedStartController::dateFormat);
    // Accepts 1710 to 1890 seconds, which leaves room for precision lost in the text format and
    // for the time that passes before the check.
    EXPECT_NEAR(QDateTime::currentDateTime().secsTo(proposed), 1800, 90) << "half an hour from now is proposed";
    ASSERT_TRUE(downloader->automaticStopDate());
    EXPECT_EQ(downloader->automaticStopDate()->toString(PTDelayedStartController::dateFormat), stop);

    // Two ways to end up without a stop date: cancelling with a readable date, and confirming with
    // text that is not a date.
    for (const auto& [response, text] : { std::pair { ZRAlertSecondButtonReturn, stop }, std::pair { ZRAlertFirstButtonReturn, QString("soon") } }) {
        // Cleared on each pass, so a date found afterwards can only come from this choice and not
        // from the accepted one above.
        downloader->setAutomaticStopDate(std::nullopt);
        alerts.answer(response, false, text);
        rowMenuItem(*menu(), "Set Stop Date...")->trigger();
        EXPECT_FALSE(downloader->automaticStopDate()) << text.toStdString();
    }

    // The recording ended while the menu was open: nothing is asked.
    downloader->start();
    const qsizetype asked = alerts.asked().size();
    chooseAfter("Set Stop Date...", [&] { downloader->end(); });
    EXPECT_EQ(alerts.asked().size(), asked);
}

TEST_F(RowMenu, OpenWithHandsTheFileToTheChosenApplication)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Registers an application for video/mp4 in the test environment's own data folder, so the
    // submenu has a known entry to offer whatever the machine has installed.
    const QString entry = TestEnvironment::current().dataHome() + QStringLiteral("/applications/test-player.desktop");
    QDir().mkpath(QFileInfo(entry).absolutePath());
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::WriteOnly));
    entryFile.write("[Desktop Entry]\nType=Application\nName=Test Player Of Rows\nExec=/bin/true %f\nMimeType=video/mp4;\n");
    entryFile.close();
    QFile clip(folder.filePath("clip.mp4"));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();

    RowTestDownloader* downloader = bound([&](RowTestDownloader& d) { d.placeFile(QUrl::fromLocalFile(clip.fileName())); d.end(); });
    std::unique_ptr<ZRDownloadRowMenu> opened = menu();
    QMenu* applications = rowMenuItem(*opened, "Open With")->menu();
    ASSERT_NE(applications, nullptr);
    EXPECT_TRUE(applications->isEmpty()) << "the entries are read only when the submenu opens";
    // The menu is never popped up, so the signal that fills the submenu has to be emitted by hand.
    Q_EMIT applications->aboutToShow();
    QAction* player = rowMenuItem(*applications, "Test Player Of Rows");
    ASSERT_NE(player, nullptr);
    player->trigger();
    ASSERT_EQ(queue.services->openedWith.size(), 1);
    // The application is identified by the path of its desktop entry, not by its displayed name or
    // command.
    EXPECT_EQ(queue.services->openedWith[0].first, QFileInfo(entry).absoluteFilePath());
    EXPECT_EQ(queue.services->openedWith[0].second, QUrl::fromLocalFile(clip.fileName()));

    // The action from the old submenu is used again after the restart, and the count has to stay
    // at the one earlier call.
    downloader->restart();
    player->trigger();
    EXPECT_EQ(queue.services->openedWith.size(), 1) << "the file is being fetched again";
}

TEST_F(RowMenu, SendToVantileAndQuickLookActOnTheRowsOwnDownload)
{
    const RowTestVantile vantile;
    RowTestDownloader* downloader = bound([](RowTestDownloader& d) {
        // In the table test Quick Look appears only in cases with a selected quality, so one is
        // set before that item is looked up.
        d.setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::MP4, 1280, 720));
        d.placeFile(QUrl::fromLocalFile("/tmp/clip.mp4"));
        d.end();
    });
    const std::unique_ptr<ZRDownloadRowMenu> opened = menu();
    QMenu* presets = rowMenuItem(*opened, "Send to Vantile")->menu();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(rowMenuTitles(*presets), (QStringList { "Phone", "TV" }));
    rowMenuItem(*presets, "TV")->trigger();
    // The titles are Phone and TV in that order, so choosing TV has to hand over the preset at
    // index 1.
    EXPECT_EQ(queue.services->converted, (QList<QPair<QUrl, QString>> { { QUrl::fromLocalFile("/tmp/clip.mp4"), vantile.presets[1] } }));

    rowMenuItem(*opened, "Quick Look")->trigger();
    EXPECT_EQ(queue.services->quickLooks, QList<ZRDownloader*> { downloader });
}

TEST_F(RowMenu, AWaitingDownloadGoesToTheFolderChosenForIt)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    const QByteArray body(4096, 'x');
    server.serveBytes(QStringLiteral("/clip.mp4"), body, "video/mp4");
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    // Uses a real HTTP downloader against a local server instead of the test double, so the chosen
    // folder is followed through to a file on disk. It goes into the queue directly because
    // bound() accepts only the test double.
    auto* downloader = new HTTPDirectDownloader(server.url(QStringLiteral("/clip.mp4")), ZRDownloadQualities::empty());
    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("Clip");
    downloader->setMetadata(metadata);
    queue.controller.addDownloaders({ downloader });
    row.setDownloader(downloader);

    queue.services->folderAnswer = chosen.path();
    rowMenuItem(*menu(), "Select Destination Folder...")->trigger();
    EXPECT_EQ(downloader->customDestinationFolderURL(), QUrl::fromLocalFile(chosen.path()));
    // A round trip through JSON shows that the chosen folder survives saving and loading the
    // queue.
    const std::unique_ptr<ZRDownloader> restored(ZRDownloader::fromJson(downloader->toJson()));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->customDestinationFolderURL(), QUrl::fromLocalFile(chosen.path())) << "kept in the saved queue";

    downloader->start();
    // Keeps the event loop running so the transfer can make progress, and gives up after ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader->state() == State::Finished; }, 10'000));
    // Finished covers failures too, so the error is checked separately. The message is read only
    // when this assertion fails, that is, when there is an error to read.
    ASSERT_FALSE(downloader->error()) << downloader->error()->message.toStdString();
    const QFileInfo file(downloader->fileURL().toLocalFile());
    EXPECT_EQ(file.absolutePath(), QFileInfo(chosen.path()).absoluteFilePath());
    // The size must match the 4096 bytes served, so a truncated or empty file in the right folder
    // does not pass.
    EXPECT_EQ(file.size(), body.size());
}
