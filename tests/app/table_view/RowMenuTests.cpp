#include "table_view/RowTestSupport.h"
#include "ScriptedAlertPresenter.h"

#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadRowActions.h"
#include "ui/main_window/table_view/ZRDownloadRowMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;

// The menu as the user reads it: "-" for a separator, "alt:" before an item shown only with Alt.
QStringList titles(const QMenu& menu)
{
    QStringList result;
    for (const QAction* item : menu.actions())
        result << (item->isSeparator() ? QStringLiteral("-")
                                       : (ZRDownloadRowMenu::isAlternate(item) ? QStringLiteral("alt:") : QString()) + item->text());
    return result;
}

QAction* item(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

class RowMenu : public ::testing::Test {
protected:
    RowTestQueue queue;
    ZRDownloadCollectionViewItem row;

    RowTestDownloader* bound(const std::function<void(RowTestDownloader&)>& arrange = {}, RowTestDownloader* downloader = nullptr)
    {
        downloader = queue.add(downloader ? downloader : new RowTestDownloader);
        if (arrange)
            arrange(*downloader);
        row.setDownloader(downloader);
        return downloader;
    }
    std::unique_ptr<ZRDownloadRowMenu> menu() { return std::unique_ptr<ZRDownloadRowMenu>(row.makeContextMenu()); }
    // Builds the menu, lets the download move on, then chooses the item.
    void chooseAfter(const QString& title, const std::function<void()>& meanwhile)
    {
        const std::unique_ptr<ZRDownloadRowMenu> opened = menu();
        QAction* chosen = item(*opened, title);
        ASSERT_NE(chosen, nullptr) << title.toStdString();
        meanwhile();
        chosen->trigger();
    }
};

const QStringList linkAndFileItems { "Open URL in Browser", "Copy URL", "-", "Rename..." };
} // namespace

TEST_F(RowMenu, ItemsFollowTheStateAndTheError)
{
    struct Case {
        const char* name;
        std::function<void(RowTestDownloader&)> arrange;
        QStringList expected;
    };
    const QStringList tail { "-", "Save Metadata JSON..." };
    const QStringList beforeStart = QStringList { "Priority", "-" } + linkAndFileItems + QStringList { "Select Destination Folder..." } + tail;
    const QStringList running = QStringList { "Priority", "-" } + linkAndFileItems + tail;
    auto failed = [&](bool reportable) {
        QStringList items { "Retry", "-" };
        items << (reportable ? QStringList { "Report...", "alt:Open in User-Guided Extraction" } : QStringList { "Open in User-Guided Extraction" });
        return items + QStringList { "-" } + linkAndFileItems + tail + QStringList { "-", "Remove" };
    };
    QList<Case> cases {
        { "preparing", [](RowTestDownloader& d) { d.putInState(State::Preparing); }, QStringList { "Stop" } + beforeStart },
        { "waiting", [](RowTestDownloader&) {}, QStringList { "Start", "Remove" } + beforeStart },
        { "queued for preparation begins with the priority", [](RowTestDownloader& d) { d.putInState(State::QueuedForPreparation); }, beforeStart },
        { "paused", [](RowTestDownloader& d) { d.start(); d.pause(); }, QStringList { "Resume", "Stop" } + running },
        { "downloading", [](RowTestDownloader& d) { d.start(); }, QStringList { "Pause", "Stop" } + running },
        { "postprocessing", [](RowTestDownloader& d) { d.putInState(State::Postprocessing); }, QStringList { "Pause", "Stop" } + running },
        { "finished", [](RowTestDownloader& d) { d.end(); },
            QStringList { "Open in External Application", "-", "Reveal in Folder", "-", "Remove", "-" } + linkAndFileItems + tail },
        { "a referer and a thumbnail", [](RowTestDownloader& d) {
              d.setRefererURL(QUrl("https://www.example.com/watch?v=1"));
              ZRDownloader::Metadata metadata;
              metadata.previewImageURL = QUrl("https://img.example.com/1.jpg");
              d.setMetadata(metadata);
              d.end();
          },
            { "Open in External Application", "-", "Reveal in Folder", "-", "Remove", "-", "Open URL in Browser", "Copy URL",
                "alt:Copy Download URL", "-", "Rename...", "-", "Save Thumbnail Image...", "Save Metadata JSON..." } },
    };
    for (const ErrorType type : { ErrorType::Unknown, ErrorType::HTTPError, ErrorType::NotFound, ErrorType::DestinationUnavailable })
        cases.append({ "a reportable error", [type](RowTestDownloader& d) { d.endWith(type); }, failed(true) });
    for (const ErrorType type : { ErrorType::ConnectionFailure, ErrorType::Cancelled, ErrorType::Interrupted, ErrorType::NeedsUserGuidedExtraction })
        cases.append({ "an error not worth a report", [type](RowTestDownloader& d) { d.endWith(type); }, failed(false) });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bound(c.arrange);
        EXPECT_EQ(titles(*menu()), c.expected);
    }
}

TEST_F(RowMenu, AltSwapsEachAlternateForTheItemBeforeIt)
{
    bound([](RowTestDownloader& d) { d.setRefererURL(QUrl("https://www.example.com/page")); d.endWith(ErrorType::HTTPError); });
    const std::unique_ptr<ZRDownloadRowMenu> opened = menu();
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
    QMenu* priorities = item(*opened, "Priority")->menu();
    ASSERT_NE(priorities, nullptr);
    ASSERT_EQ(priorities->actions().size(), ZRDownloader::allPriorities().size());
    for (qsizetype i = 0; i < priorities->actions().size(); ++i)
        EXPECT_EQ(priorities->actions()[i]->isChecked(), ZRDownloader::allPriorities()[i] == ZRDownloader::Priority::Low);
    item(*priorities, ZRDownloader::localizedName(ZRDownloader::Priority::High))->trigger();
    EXPECT_EQ(downloader->priority(), ZRDownloader::Priority::High);
}

TEST_F(RowMenu, CopyURLTakesTheRefererAndTheAlternateTheDownloadLink)
{
    const QUrl link("https://cdn.example.com/v/clip.mp4");
    const QUrl page("https://www.example.com/watch?v=clip");
    bound({}, new RowTestDownloader(link));
    item(*menu(), "Copy URL")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), link.toString()) << "without a referer, the download's own link";

    bound([&](RowTestDownloader& d) { d.setRefererURL(page); }, new RowTestDownloader(link));
    item(*menu(), "Copy URL")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), page.toString());
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls(), QList<QUrl> { page });
    item(*menu(), "Copy Download URL")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), link.toString());

    bound([&](RowTestDownloader& d) { d.setRefererURL(link); }, new RowTestDownloader(link));
    EXPECT_EQ(item(*menu(), "Copy Download URL"), nullptr) << "a referer equal to the link adds nothing";
}

TEST_F(RowMenu, OnlyWebLinksOpenInTheBrowser)
{
    bound([](RowTestDownloader& d) { d.setRefererURL(QUrl("https://www.example.com/page")); });
    item(*menu(), "Open URL in Browser")->trigger();
    EXPECT_EQ(queue.services->opened, QList<QUrl> { QUrl("https://www.example.com/page") });

    for (const char* referer : { "file:///etc/passwd", "javascript:alert(1)", "smb://host/share" }) {
        SCOPED_TRACE(referer);
        bound([&](RowTestDownloader& d) { d.setRefererURL(QUrl(referer)); });
        const std::unique_ptr<ZRDownloadRowMenu> opened = menu();
        QAction* browser = item(*opened, "Open URL in Browser");
        EXPECT_FALSE(browser->isEnabled());
        browser->trigger();
    }
    EXPECT_EQ(queue.services->opened.size(), 1);
}

TEST_F(RowMenu, EachActionIsIgnoredWhenTheStateNoLongerFits)
{
    RowTestDownloader* d = bound();
    chooseAfter("Start", [&] { d->start(); d->pause(); });
    EXPECT_EQ(d->state(), State::Paused) << "Start on a paused download must not resume it";

    d = bound([](RowTestDownloader& x) { x.start(); });
    chooseAfter("Pause", [&] { d->pause(); d->resume(); d->stop(); });
    EXPECT_EQ(d->state(), State::Finished);

    d = bound([](RowTestDownloader& x) { x.start(); x.pause(); });
    chooseAfter("Resume", [&] { d->stop(); });
    EXPECT_EQ(d->state(), State::Finished);

    d = bound([](RowTestDownloader& x) { x.start(); });
    chooseAfter("Stop", [&] { d->end(); });
    EXPECT_FALSE(d->error()) << "a finished download is not stopped into a cancellation";

    d = bound([](RowTestDownloader& x) { x.putInState(State::Preparing); });
    chooseAfter("Stop", [&] { d->putInState(State::WaitingToStart); });
    EXPECT_TRUE(queue.services->cancelled.isEmpty());
    EXPECT_EQ(d->state(), State::WaitingToStart);

    d = bound([](RowTestDownloader& x) { x.endWith(ErrorType::Unknown); });
    chooseAfter("Retry", [&] { d->restart(); });
    EXPECT_EQ(d->state(), State::Downloading);

    d = bound([](RowTestDownloader& x) { x.start(); });
    chooseAfter("Priority", [&] { d->end(); });
    ZRDownloadRowActions(&row, d).setPriority(ZRDownloader::Priority::High);
    EXPECT_NE(d->priority(), ZRDownloader::Priority::High) << "a finished download keeps its priority";

    d = bound();
    queue.services->folderAnswer = QStringLiteral("/tmp");
    queue.services->whileChoosingFolder = [&] { d->start(); };
    item(*menu(), "Select Destination Folder...")->trigger();
    EXPECT_FALSE(d->customDestinationFolderURL()) << "chosen after the download started: dropped";
    queue.services->whileChoosingFolder = nullptr;
    d = bound();
    item(*menu(), "Select Destination Folder...")->trigger();
    EXPECT_EQ(d->customDestinationFolderURL(), QUrl::fromLocalFile("/tmp"));

    d = bound([](RowTestDownloader& x) { x.placeFile(QUrl::fromLocalFile("/tmp/clip.mp4")); x.end(); });
    const std::unique_ptr<ZRDownloadRowMenu> finished = menu();
    d->restart();
    item(*finished, "Reveal in Folder")->trigger();
    item(*finished, "Open in External Application")->trigger();
    EXPECT_TRUE(queue.services->revealed.isEmpty());
    EXPECT_TRUE(queue.services->opened.isEmpty());
}

TEST_F(RowMenu, RenameKeepsTheTitleAFileNameInItsOwnFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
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

    for (const char* refused : { "../x", "a/b", "", "   ", "..", "Taken", "Taken.mp4" }) {
        SCOPED_TRACE(refused);
        alerts.answer(ZRAlertFirstButtonReturn, false, QString::fromUtf8(refused));
        item(*menu(), "Rename...")->trigger();
        EXPECT_EQ(downloader->metadata().title, QStringLiteral("Old title"));
        EXPECT_EQ(alerts.asked().size() % 2, 0) << "the refusal is explained";
    }
    EXPECT_EQ(alerts.asked().first().alert.accessoryTextField, QStringLiteral("Old title"));

    alerts.answer(ZRAlertSecondButtonReturn, false, QStringLiteral("Cancelled name"));
    item(*menu(), "Rename...")->trigger();
    EXPECT_EQ(downloader->metadata().title, QStringLiteral("Old title"));

    alerts.answer(ZRAlertFirstButtonReturn, false, QStringLiteral("New title"));
    item(*menu(), "Rename...")->trigger();
    EXPECT_EQ(downloader->metadata().title, QStringLiteral("New title"));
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
    queue.services->saveFileAnswer = folder.filePath("saved.json");
    item(*menu(), "Save Metadata JSON...")->trigger();
    EXPECT_EQ(queue.services->suggestedSavePaths, QStringList { folder.filePath("Clip.json") }) << "beside the file";
    QFile saved(folder.filePath("saved.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Clip"));
}
