/*
 * Binds a row to scripted downloads and checks what it displays and what its buttons do. Changes
 * on a download reach the row through its registration and become label texts, a button image, a
 * progress bar and a thumbnail. Button actions go the other way, either to the download or to the
 * recording services of the queue, which keep a list of the requests. Image loads stay pending
 * until a test delivers them, so it can choose an awkward order. Preferences and the preset name
 * provider are shared by the whole process, and tests that change them set them back.
 */
#include "table_view/RowTestSupport.h"
#include "ScriptedAlertPresenter.h"

#include "ZRApplicationPreferences.h"
#include "ZRSettingsMenu.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ui/main_window/table_view/ZRDownloadCollectionViewItem.h"
#include "ui/main_window/table_view/ZRDownloadCollectionViewItemSubviews.h"
#include "ui/main_window/table_view/ZRDownloadDetailsLine.h"
#include "ui/main_window/table_view/ZRDownloadProgressView.h"
#include "ui/main_window/table_view/ZRDownloadTitleTextField.h"
#include "ui/main_window/table_view/ZRThumbnailImageView.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;

// Fills in just the title and the image address; the other metadata fields keep their defaults.
ZRDownloader::Metadata withPreview(const QString& title, const QString& imageURL)
{
    ZRDownloader::Metadata metadata;
    metadata.title = title;
    metadata.previewImageURL = QUrl(imageURL);
    return metadata;
}

// One solid colour, so that a single pixel tells which image the row is showing.
QImage filled(QColor color)
{
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The row is declared after the queue and is therefore destroyed before it, while the queue with
// the bound download still exists.
class RowItem : public ::testing::Test {
protected:
    RowTestQueue queue;
    ZRDownloadCollectionViewItem row;

    // Arranges first and binds afterwards, so the row has to derive its look from the download's
    // present state. Repeated calls in a loop move the same row from one download to the next,
    // which also checks that nothing of the earlier case is left over.
    RowTestDownloader* bound(std::function<void(RowTestDownloader&)> arrange = {})
    {
        RowTestDownloader* downloader = queue.add();
        if (arrange)
            arrange(*downloader);
        row.setDownloader(downloader);
        return downloader;
    }
    QString status() const { return row.statusLabel()->text(); }
};
} // namespace

TEST_F(RowItem, FollowsItsDownloadThroughTheHub)
{
    RowTestDownloader* downloader = bound();
    EXPECT_EQ(status(), QStringLiteral("Click on the start button to start the download..."));
    EXPECT_TRUE(row.progressView()->isHidden()) << "no bar before the download runs";
    EXPECT_EQ(row.currentStartButtonImageName(), QStringLiteral("play"));

    downloader->start();
    // The status joins percentage and text: 25 of 100 is the fraction 0.25, shown as "25%" before
    // the text given here.
    downloader->report(0.25, "25 of 100 bytes", 25, 100);
    EXPECT_EQ(status(), QStringLiteral("25% - 25 of 100 bytes"));
    EXPECT_FALSE(row.progressView()->isHidden());
    EXPECT_DOUBLE_EQ(row.progressView()->progressValue(), 0.25);
    EXPECT_EQ(row.currentStartButtonImageName(), QStringLiteral("pause"));

    // The row words a cancellation itself and shows "Cancelled."; the message passed here does not
    // appear. The bar sets both flags, as a cancellation is a special case of its error state.
    downloader->endWith(ErrorType::Cancelled, "The download was cancelled.");
    EXPECT_EQ(status(), QStringLiteral("Cancelled."));
    EXPECT_TRUE(row.progressView()->isDisplayingErrorState);
    EXPECT_TRUE(row.progressView()->isDisplayingCancelledState);
    EXPECT_EQ(row.currentStartButtonImageName(), QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"));

    ZRDownloader::Metadata metadata;
    metadata.title = QStringLiteral("A renamed clip");
    // Metadata can still change after the end, and the title has to follow it.
    downloader->setMetadata(metadata);
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("A renamed clip"));
}

TEST_F(RowItem, PreparingShowsTheSpinnerInsteadOfTheStartButton)
{
    // The state is set before binding, so spinner and hidden button must come from setDownloader()
    // itself.
    bound([](RowTestDownloader& d) { d.putInState(State::QueuedForPreparation); });
    EXPECT_EQ(status(), QStringLiteral("Queued for preparation..."));
    EXPECT_TRUE(row.startButton()->isHidden());
    EXPECT_TRUE(row.activityIndicator()->isAnimating());
    EXPECT_TRUE(row.progressView()->isHidden());
}

TEST_F(RowItem, RebindingMovesTheSingleRegistration)
{
    RowTestDownloader* first = bound([](RowTestDownloader& d) { d.putInState(State::Downloading); });
    RowTestDownloader* second = queue.add();
    second->putInState(State::Downloading);
    row.setDownloader(second);
    // The new download reports first and the old one last. A registration left on the old download
    // would overwrite the status with "90% - first".
    second->report(0.5, "second", 50, 100);
    first->report(0.9, "first", 90, 100);
    EXPECT_EQ(status(), QStringLiteral("50% - second")) << "the old download no longer reaches the row";

}

TEST_F(RowItem, BindingTheSameDownloadAgainStillHearsEachEventOnce)
{
    // Counts the calls and passes them on to the base class, so the row goes on working as usual
    // while it is measured.
    struct CountingRow : ZRDownloadCollectionViewItem {
        int progressReports = 0;
        void downloaderDidUpdateProgress(ZRDownloader* d, const ZRDownloader::Progress& p) override
        {
            ++progressReports;
            ZRDownloadCollectionViewItem::downloaderDidUpdateProgress(d, p);
        }
    } counting;
    RowTestDownloader* downloader = queue.add();
    downloader->start();
    counting.setDownloader(downloader);
    // Binding twice, resetting for reuse and binding once more must leave one registration. If one
    // were added per call, the single report below would be counted more than once.
    counting.setDownloader(downloader);
    counting.prepareForReuse();
    counting.setDownloader(downloader);
    downloader->report(0.6, "again", 60, 100);
    EXPECT_EQ(counting.progressReports, 1);
    // Binding to null is the way to detach a row: the following report leaves the count at 1.
    counting.setDownloader(nullptr);
    downloader->report(0.7, "unbound", 70, 100);
    EXPECT_EQ(counting.progressReports, 1);
}

TEST_F(RowItem, AReleasedRowIsNoLongerCalled)
{
    RowTestDownloader* downloader = queue.add();
    {
        // The row dies at the end of this block while its download lives on. The events after it
        // would call a destroyed object if the row had not taken back its registration, so
        // reaching the end is the whole check.
        ZRDownloadCollectionViewItem shortLived;
        shortLived.setDownloader(downloader);
    }
    downloader->start();
    downloader->report(0.5, "still fine", 5, 10);
    downloader->end();
    SUCCEED();
}

TEST_F(RowItem, StartButtonActsByState)
{
    struct Case {
        const char* name;
        std::function<void(RowTestDownloader&)> arrange;
        State after;
    };
    // The button toggles between running and paused, with two exceptions. A live recording is
    // stopped and so ends as Finished, and a postprocessing download keeps its state although a
    // pause was requested.
    const QList<Case> cases {
        { "waiting starts", [](RowTestDownloader&) {}, State::Downloading },
        { "paused resumes", [](RowTestDownloader& d) { d.start(); d.pause(); }, State::Downloading },
        { "downloading pauses", [](RowTestDownloader& d) { d.start(); }, State::Paused },
        { "postprocessing asks the engine to pause, which lets a conversion finish",
            [](RowTestDownloader& d) { d.putInState(State::Postprocessing); }, State::Postprocessing },
        { "a live recording stops", [](RowTestDownloader& d) { d.setSelectedQuality(rowTestLiveQuality()); d.start(); }, State::Finished },
        { "preparing does nothing", [](RowTestDownloader& d) { d.putInState(State::Preparing); }, State::Preparing },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowTestDownloader* downloader = bound(c.arrange);
        row.startButtonAction();
        EXPECT_EQ(downloader->state(), c.after);
    }
    // The row is still bound to the download of the last case, so "preparing does nothing" has to
    // stay at the end of the table.
    EXPECT_TRUE(row.startButton()->isHidden()) << "still the spinner while preparing";
}

TEST_F(RowItem, StartButtonOnAFinishedDownloadByErrorType)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    RecordingRowServices& services = *queue.services;

    // Without an error the button reveals the file, and for that the download needs a file before
    // it ends.
    RowTestDownloader* finished = bound([](RowTestDownloader& d) {
        d.placeFile(QUrl::fromLocalFile(QStringLiteral("/downloads/clip.mp4")));
        d.end();
    });
    row.startButtonAction();
    EXPECT_EQ(services.revealed, QList<QUrl> { finished->fileURL() });

    RowTestDownloader* guided = bound([](RowTestDownloader& d) { d.endWith(ErrorType::NeedsUserGuidedExtraction); });
    row.startButtonAction();
    EXPECT_EQ(services.guidedExtraction, QList<QUrl> { guided->url() });

    // These types are not retried by the button: the download stays Finished and is handed to the
    // failure report.
    for (ErrorType type : { ErrorType::RetryableFailure, ErrorType::ProtectedContent, ErrorType::NotFound }) {
        RowTestDownloader* failed = bound([type](RowTestDownloader& d) { d.endWith(type); });
        row.startButtonAction();
        EXPECT_EQ(services.failureReports.constLast(), failed);
        EXPECT_EQ(failed->state(), State::Finished);
    }
    // Exactly three, so neither the finished download nor the one needing guidance was reported as
    // a failure.
    EXPECT_EQ(services.failureReports.size(), 3);
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(RowItem, RetryRestartsAfterTheCurrentEventOnlyWhileStillFinished)
{
    for (ErrorType type : { ErrorType::ConnectionFailure, ErrorType::Cancelled, ErrorType::Interrupted }) {
        SCOPED_TRACE(int(type));
        RowTestDownloader* downloader = bound([type](RowTestDownloader& d) { d.endWith(type); });
        row.startButtonAction();
        // The restart is deferred to the event loop. The state is still Finished when the action
        // returns, and the wait below lets the loop run so that the restart can happen.
        EXPECT_EQ(downloader->state(), State::Finished) << "not restarted within the click";
        EXPECT_TRUE(QTest::qWaitFor([&] { return downloader->state() == State::Downloading; }, 1000));
        // Ending the download by hand began no transfer, so 1 means that the click restarted it
        // once.
        EXPECT_EQ(downloader->transfersBegun, 1);
        EXPECT_EQ(row.currentStartButtonImageName(), QStringLiteral("pause"));
    }

    RowTestDownloader* late = bound([](RowTestDownloader& d) { d.endWith(ErrorType::Cancelled); });
    row.startButtonAction();
    // Runs between the click and the deferred restart. When the restart's turn comes the download
    // is waiting and no longer Finished, so it must be left alone.
    late->requeue();   // something else took it first
    // Gives the pending restart time to run; without this wait the checks below would pass before
    // it had a chance to do harm.
    QTest::qWait(20);
    EXPECT_EQ(late->state(), State::WaitingToStart);
    EXPECT_EQ(late->transfersBegun, 0);
}

TEST_F(RowItem, AnUnavailableDestinationIsExplainedWithItsTwoWaysOut)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    RecordingRowServices& services = *queue.services;
    bound([](RowTestDownloader& d) { d.endWith(ErrorType::DestinationUnavailable); });

    // The answers are queued in advance and used up in order, one per click: OK does nothing more,
    // the second button opens support and the third opens the settings pane.
    alerts.answer(ZRAlertFirstButtonReturn);
    alerts.answer(ZRAlertSecondButtonReturn);
    alerts.answer(ZRAlertThirdButtonReturn);
    row.startButtonAction();
    // Checked after the first click, which shows that OK alone leads nowhere.
    EXPECT_TRUE(services.settingsPanes.isEmpty());
    EXPECT_EQ(services.supportDialogs, 0);
    row.startButtonAction();
    EXPECT_EQ(services.supportDialogs, 1);
    row.startButtonAction();
    EXPECT_EQ(services.settingsPanes, QStringList { QStringLiteral("com.maroveld.destination.settings.pane") });

    ASSERT_EQ(alerts.asked().size(), 3);
    const ZRAlert& alert = alerts.lastAlert();
    EXPECT_EQ(alert.messageText, QStringLiteral("The destination folder is unavailable."));
    EXPECT_EQ(alert.informativeText,
        QStringLiteral("If the destination is on an external disk, make sure it is connected. "
                       "Alternatively, try reselecting the destination in Settings."));
    EXPECT_EQ(alert.buttons, (QStringList { "OK", "Get Support...", "Open Settings..." }));
    EXPECT_FALSE(alerts.asked().constLast().asSheet);
    // This error has its own alert, so the general failure report must not be opened as well.
    EXPECT_TRUE(services.failureReports.isEmpty());
}

TEST_F(RowItem, StopButtonByState)
{
    RecordingRowServices& services = *queue.services;
    struct Case {
        const char* name;
        std::function<void(RowTestDownloader&)> arrange;
        // The three outcomes: the download is stopped as cancelled, its preparation is cancelled
        // through the services, or its removal is requested there.
        enum { Stopped, CancelledPreparation, Removed } effect;
    };
    const QList<Case> cases {
        { "paused", [](RowTestDownloader& d) { d.start(); d.pause(); }, Case::Stopped },
        { "downloading", [](RowTestDownloader& d) { d.start(); }, Case::Stopped },
        { "postprocessing", [](RowTestDownloader& d) { d.putInState(State::Postprocessing); }, Case::Stopped },
        { "preparing", [](RowTestDownloader& d) { d.putInState(State::Preparing); }, Case::CancelledPreparation },
        { "queued for preparation", [](RowTestDownloader& d) { d.putInState(State::QueuedForPreparation); }, Case::CancelledPreparation },
        { "waiting", [](RowTestDownloader&) {}, Case::Removed },
        { "finished", [](RowTestDownloader& d) { d.end(); }, Case::Removed },
        { "failed", [](RowTestDownloader& d) { d.endWith(ErrorType::NotFound); }, Case::Removed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The services keep their lists for the whole test, so they are emptied per case; the
        // comparisons below then hold exactly the current download.
        services.cancelled.clear();
        services.removed.clear();
        RowTestDownloader* downloader = bound(c.arrange);
        // For the last two outcomes the row only passes the request on. The state must equal this
        // earlier one, because the row does not change the download itself.
        const State before = downloader->state();
        row.stopButtonAction();
        switch (c.effect) {
        case Case::Stopped:
            EXPECT_EQ(downloader->state(), State::Finished);
            // The left side of the && guards the access to the type when there is no error.
            EXPECT_TRUE(downloader->error() && downloader->error()->type == ErrorType::Cancelled);
            EXPECT_TRUE(services.removed.isEmpty());
            break;
        case Case::CancelledPreparation:
            EXPECT_EQ(services.cancelled, QList<ZRDownloader*> { downloader });
            EXPECT_EQ(downloader->state(), before);
            break;
        case Case::Removed:
            EXPECT_EQ(services.removed, QList<ZRDownloader*> { downloader });
            EXPECT_EQ(downloader->state(), before);
            break;
        }
    }
}

TEST_F(RowItem, APreviewImageForAnEarlierBindingIsDropped)
{
    RecordingRowServices& services = *queue.services;
    const QUrl firstImage(QStringLiteral("https://img.example.com/first.jpg"));
    const QUrl secondImage(QStringLiteral("https://img.example.com/second.jpg"));
    // Binding starts a load that stays pending, so the row has no picture yet.
    bound([&](RowTestDownloader& d) { d.setMetadata(withPreview("First", firstImage.toString())); });
    ASSERT_EQ(services.pendingLoads.size(), 1);
    EXPECT_FALSE(row.thumbnailView()->hasImage());

    bound([&](RowTestDownloader& d) { d.setMetadata(withPreview("Second", secondImage.toString())); });
    // The first image arrives after the row has moved on. The row must compare it with its present
    // binding and drop it, or red would appear on the second download.
    services.deliver(firstImage, filled(Qt::red));
    EXPECT_FALSE(row.thumbnailView()->hasImage()) << "the first download's image must not show on the second";

    services.deliver(secondImage, filled(Qt::blue));
    ASSERT_TRUE(row.thumbnailView()->hasImage());
    EXPECT_EQ(row.thumbnailView()->image().pixelColor(0, 0), QColor(Qt::blue));

    // An image the row already has is shown at once, without a load.
    services.readyImages.insert(firstImage, filled(Qt::green));
    // Both earlier loads have been delivered, so an empty list afterwards shows that the image at
    // hand was used without asking for another load.
    bound([&](RowTestDownloader& d) { d.setMetadata(withPreview("First again", firstImage.toString())); });
    EXPECT_EQ(row.thumbnailView()->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(services.pendingLoads.isEmpty());
}

TEST_F(RowItem, AnImageForAReleasedRowGoesNowhere)
{
    RecordingRowServices& services = *queue.services;
    const QUrl image(QStringLiteral("https://img.example.com/late.jpg"));
    RowTestDownloader* downloader = queue.add();
    downloader->setMetadata(withPreview("Late", image.toString()));
    {
        ZRDownloadCollectionViewItem shortLived;
        // Binding requests the load and the closing brace destroys the row, so the request
        // outlives the one who made it. The delivery below must not reach the destroyed row.
        shortLived.setDownloader(downloader);
    }
    ASSERT_EQ(services.pendingLoads.size(), 1);
    services.deliver(image, filled(Qt::red));
    SUCCEED();
}

TEST_F(RowItem, DisabledThumbnailsComeBackWithTheNotification)
{
    RecordingRowServices& services = *queue.services;
    const QUrl image(QStringLiteral("https://img.example.com/a.jpg"));
    // The image is ready beforehand, so its absence in the first check can only be due to the
    // preference.
    services.readyImages.insert(image, filled(Qt::yellow));
    ZRApplicationPreferences::disableThumbnails.set(true);
    bound([&](RowTestDownloader& d) { d.setMetadata(withPreview("A", image.toString())); });
    EXPECT_FALSE(row.thumbnailView()->hasImage());
    // With thumbnails disabled the placeholder name is gone too, not just the picture.
    EXPECT_FALSE(row.thumbnailView()->downloaderName().has_value());

    ZRApplicationPreferences::disableThumbnails.set(false);
    // The row is not bound again: the notification alone must make it read the preference anew and
    // fetch the image.
    ZRNotificationCenter::defaultCenter().post(ZRApplicationPreferences::thumbnailsDisabledDidChangeNotification);
    EXPECT_TRUE(row.thumbnailView()->hasImage());
    EXPECT_EQ(row.thumbnailView()->downloaderName(), QStringLiteral("example.com"));
}

TEST_F(RowItem, SettingsNotificationsRebuildTheDetailsLine)
{
    ZRVideoQuality webm;
    webm.format = ZRVideoQuality::Format::WebM;
    // The download has no option of its own, so the target in its details line follows the
    // settings, which the steps below change one at a time.
    bound([&](RowTestDownloader& d) { d.setSelectedQuality(webm); });
    EXPECT_EQ(row.detailsLabel()->text(), QStringLiteral("www.example.com \u2013 WebM"));

    // A postprocessing write, by any road, is announced by the engine.
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::MP4);
    EXPECT_EQ(row.detailsLabel()->text(), QStringLiteral("www.example.com \u2013 WebM \u2192 MP4"));
    // The preset is written while the target is still MP4, so the line first shows it after the
    // switch to Vantile.
    ZREnginePreferences::vantilePreset.set(QStringLiteral("/presets/Phone.preset"));
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::Vantile);
    EXPECT_EQ(row.detailsLabel()->text(), QStringLiteral("www.example.com \u2013 WebM \u2192 Phone"));
    // A new preset alone, with the preference unchanged, has to refresh the line as well.
    ZREnginePreferences::vantilePreset.set(QStringLiteral("/presets/Tablet.preset"));
    EXPECT_EQ(row.detailsLabel()->text(), QStringLiteral("www.example.com \u2013 WebM \u2192 Tablet"));

    // What the row cannot see by itself comes with the Destination pane's notification.
    ZRDownloadDetailsLine::setConversionPresetNameProvider([](const ZRDownloader&) { return std::optional<QString>("TV"); });
    EXPECT_EQ(row.detailsLabel()->text(), QStringLiteral("www.example.com \u2013 WebM \u2192 Tablet"));
    ZRNotificationCenter::defaultCenter().post(ZRDownloadCollectionViewItem::fileNameFormatDidChangeNotification);
    EXPECT_EQ(row.detailsLabel()->text(), QStringLiteral("www.example.com \u2013 WebM \u2192 TV"));
    // Puts the shared provider and preferences back for the tests that follow, and checks on the
    // way that the arrow disappears again.
    ZRDownloadDetailsLine::setConversionPresetNameProvider({});
    ZREnginePreferences::vantilePreset.set(std::nullopt);
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
    EXPECT_EQ(row.detailsLabel()->text(), QStringLiteral("www.example.com \u2013 WebM"));
}

TEST_F(RowItem, TheDetailsLineFollowsThePostprocessingChosenInTheSettingsMenu)
{
    ZRSettingsMenu menu;
    // Fixes the audio format, because the expected text for item 103 ends in M4A.
    ZREnginePreferences::audioFormatPreference.set(AudioFormatPreference::M4A);
    ZRVideoQuality webm;
    webm.format = ZRVideoQuality::Format::WebM;
    bound([&](RowTestDownloader& d) { d.setSelectedQuality(webm); });

    // The item without postprocessing comes last, so the line has to lose an arrow that the choice
    // before it had put there.
    const std::pair<int, QString> choices[] = {
        { 102, QStringLiteral("www.example.com \u2013 WebM \u2192 MP4") },
        { 103, QStringLiteral("www.example.com \u2013 WebM \u2192 M4A") },
        { 101, QStringLiteral("www.example.com \u2013 WebM") },
    };
    // Triggering the item is the only step: the path from the menu through the preference to the
    // row's line is tested as a whole.
    for (const auto& [tag, details] : choices) {
        QAction* item = menu.item(tag);
        ASSERT_NE(item, nullptr) << tag;
        item->trigger();
        EXPECT_EQ(row.detailsLabel()->text(), details) << tag;
    }
}

TEST_F(RowItem, HoverOptionsComeWithThePointerAndGoWhenItLeavesOrTheDownloadEnds)
{
    RowTestDownloader* downloader = bound([](RowTestDownloader& d) { d.start(); });
    int requests = 0;
    QObject::connect(&row, &ZRDownloadCollectionViewItem::hoverOptionsRequested, [&] { ++requests; });
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row.rootView(), &enter);
    EXPECT_EQ(requests, 1);

    // What the hover options do when asked.
    auto showOptions = [&] {
        row.statusLabel()->hide();
        row.mouseOverOptionsView()->show();
    };
    showOptions();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row.rootView(), &leave);
    EXPECT_FALSE(row.areHoverOptionsVisible());
    EXPECT_FALSE(row.statusLabel()->isHidden());

    // The leave event hid the options, and both following checks need them visible: the reload is
    // expected while they show, and the end of the download has to hide them.
    showOptions();
    int reloads = 0;
    QObject::connect(&row, &ZRDownloadCollectionViewItem::qualitiesPopUpButtonNeedsReload, [&] { ++reloads; });
    downloader->pause();
    EXPECT_EQ(reloads, 1) << "a state change rebuilds the quality choice while it shows";
    // Ends the download without a leave event, so the options must go because of the state alone,
    // although the pointer is still taken to be inside.
    downloader->stop();
    EXPECT_FALSE(row.areHoverOptionsVisible()) << "the end of the download brings the status line back";
    EXPECT_EQ(status(), QStringLiteral("Cancelled."));
}

TEST_F(RowItem, TheBarAppearsWhenTheDownloadBegins)
{
    RowTestDownloader* downloader = bound();
    ASSERT_TRUE(row.progressView()->isHidden());
    // The row is already bound and its bar hidden, so this checks the reaction to the event and
    // not the setup in setDownloader().
    downloader->start();
    EXPECT_FALSE(row.progressView()->isHidden());
    EXPECT_EQ(row.accessibilityLabel(), QStringLiteral("Download Untitled. ") + downloader->progress().text);
}

TEST_F(RowItem, ALongTitleStaysOnOneLineEndingInAnEllipsis)
{
    const QString title = QStringLiteral("Mountain lake at dawn, filmed from the old stone bridge through all four seasons "
                                         "with the sound of the water, the birds and the wind (director's cut)");
    bound([&title](RowTestDownloader& d) {
        ZRDownloader::Metadata metadata;
        metadata.title = title;
        d.setMetadata(metadata);
    });
    // The shortening depends on the width the label really gets, so the row has a fixed size and
    // is on screen before the text is read.
    row.setFixedSize(row.sizeHint());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));

    ZRDownloadTitleTextField* label = row.titleLabel();
    EXPECT_EQ(label->text(), title);
    // text() keeps the full title, while shownText() is what fits. The test needs both: the cut
    // must end in an ellipsis, fit the label's inner width and leave the stored title whole.
    const QString shown = label->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    // One line: the details line sits right below it, not under a clipped second line.
    EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing());
    // The tooltip is where a user can still read the part that was cut off.
    EXPECT_EQ(label->toolTip(), title);
}

TEST_F(RowItem, ThePlaceholderNameKeepsClearOfTheDetailsLineAndTheStatusBar)
{
    bound([](RowTestDownloader& d) {
        ZRDownloader::Metadata metadata;
        metadata.title = QStringLiteral("A clip without a picture");
        d.setMetadata(metadata);
    });
    // As short as a row of the one-column list, and as tall as one of the grid.
    for (const int height : { 96, 180 }) {
        row.setFixedSize(420, height);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        // Lets the layout apply the new height before positions are read. In the second pass the
        // window is already exposed, so the wait above may return at once.
        QCoreApplication::processEvents();
        // The labels can sit in different parents, so their corners are mapped to one common
        // widget before they are compared.
        const QWidget* root = row.thumbnailView()->parentWidget();
        const QRect details(row.detailsLabel()->mapTo(root, QPoint()), row.detailsLabel()->size());
        const QRect statusBar(row.statusBarView()->mapTo(root, QPoint()), row.statusBarView()->size());
        const QRect name = row.thumbnailView()->nameArea();
        // QRect::bottom() is the last row inside the rectangle: a label with top 40 and height 16
        // ends at 55, and a name starting at 55 or lower down passes.
        EXPECT_GE(name.top(), details.bottom()) << height;
        EXPECT_LE(name.bottom(), statusBar.top()) << height;
        // An empty name area could satisfy both limits above, so it must have some height, even in
        // the short row.
        EXPECT_GT(name.height(), 0) << height;
    }
}
