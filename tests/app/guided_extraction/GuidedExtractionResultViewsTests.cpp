/*
 * Drives the guided extraction window with synthetic mouse, wheel and key events and checks that
 * the sidebar's list, the popover's list, the badge and the engine agree. The helpers at the top
 * build results and turn a gesture into the events Qt would deliver; they use sendEvent, which
 * returns after delivery, so a test can look at the row straight afterwards. Tests open a window
 * through the fixture, act on it, then either check at once or poll with qWaitFor where the change
 * is animated or arrives later. Options, providers and the notification center are shared
 * singletons, so a test's steps build on the state left by the steps before them.
 */
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/guided/DIRUvuz.h"
#include "ZRCoreUI/ZRNotificationPanel.h"
#include "ZRCoreUI/ZRPopover.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEDownloadActionsCellView.h"
#include "ui/guided_extraction/ZRUGEDownloadInfoCellView.h"
#include "ui/guided_extraction/ZRUGEResultsList.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>

namespace {
// Without a title no metadata is set, and the row then goes by the file name, as in "a.mp4". The
// raw downloader is handed to the item and not deleted here.
std::shared_ptr<UGEDirectDownloadItem> direct(const QString& url, const QString& title = QString())
{
    auto* downloader = new HTTPDirectDownloader(QUrl(url), {});
    if (!title.isEmpty()) {
        ZRDownloader::Metadata metadata;
        metadata.title = title;
        downloader->setMetadata(metadata);
    }
    return std::make_shared<UGEDirectDownloadItem>(downloader, UGEBrowserContext { QUrl(QStringLiteral("https://www.example.com/watch")), QStringLiteral("Watch") });
}

// An empty list means that nothing is revealed, so one comparison checks both whether actions show
// and which ones.
QStringList revealedTitles(ZRUGEResultRowView* row)
{
    QStringList titles;
    for (QPushButton* button : row->revealedActionButtons())
        titles.append(button->text());
    return titles;
}

// A drag with the left button held across the row's info cell, as the mouse does it.
void drag(ZRUGEResultRowView* row, QPoint travel)
{
    // The events go straight to the info cell without hit testing, so a second drag still reaches
    // it while a revealed action covers part of the row.
    QWidget* cell = row->infoCell();
    const QPoint start(cell->width() / 2, cell->height() / 2);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // Qt wants the changed button and the held buttons apart: a move has no changed button but
        // Left held, and a release has Left changed and none held.
        QMouseEvent event(type, at, cell->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(cell, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Multiplying before dividing makes the last move land exactly on the full travel. For (-80,
    // 4) the moves are (-20, 1), (-40, 2), (-60, 3) and (-80, 4).
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, start + travel * step / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + travel, Qt::LeftButton, Qt::NoButton);
}

// One touchpad gesture moving by these pixels, event by event.
void scrollGesture(ZRUGEResultRowView* row, const QList<QPoint>& moves)
{
    const QPoint at(row->width() / 2, row->height() / 2);
    const auto send = [&](QPoint pixels, Qt::ScrollPhase phase) {
        // The angle is three times the pixel distance, so both deltas point the same way whichever
        // one the row reads.
        QWheelEvent event(at, row->mapToGlobal(at), pixels, pixels * 3, Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(row, &event);
    };
    // The begin and end events carry no movement; they only mark where one gesture starts and
    // stops.
    send(QPoint(), Qt::ScrollBegin);
    for (const QPoint& move : moves)
        send(move, Qt::ScrollUpdate);
    send(QPoint(), Qt::ScrollEnd);
}

// Two fingers on a touchpad (pixels) or a tilted wheel (angle), in a few events.
void scroll(ZRUGEResultRowView* row, QPoint pixels, QPoint angle)
{
    const QPoint at(row->width() / 2, row->height() / 2);
    // The two updates carry half the distance each: pixels (-60, 2) arrive as (-30, 1) twice. A
    // tilted wheel has no pixels, so its events get no phase, and an angle of -240 arrives as two
    // steps of -120.
    const Qt::ScrollPhase phases[] = { Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollUpdate, Qt::ScrollEnd };
    for (const Qt::ScrollPhase phase : phases) {
        const bool moves = phase == Qt::ScrollUpdate;
        QWheelEvent event(at, row->mapToGlobal(at), moves ? pixels / 2 : QPoint(), moves ? angle / 2 : QPoint(), Qt::NoButton, Qt::NoModifier,
            pixels.isNull() ? Qt::NoScrollPhase : phase, false);
        QApplication::sendEvent(row, &event);
    }
}
// The window with its popover over it, as the screen shows them.
void savePicture(QWidget* window, QWidget* popover, const QString& name)
{
    // qWait keeps the event loop running, so animations and pending repaints go on before the
    // widgets are grabbed.
    QTest::qWait(1500);
    const QRect windowFrame(window->mapToGlobal(QPoint()), window->size());
    const QRect popoverFrame(popover->mapToGlobal(QPoint()), popover->size());
    // Both frames are in screen coordinates, and the picture covers their union. With the window's
    // left edge at 100 and the popover's at 80, the window is painted 20 pixels in from the
    // picture's left.
    const QRect all = windowFrame.united(popoverFrame);
    QImage picture(all.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the union can have corners that neither widget
    // covers.
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    painter.drawPixmap(windowFrame.topLeft() - all.topLeft(), window->grab());
    painter.drawPixmap(popoverFrame.topLeft() - all.topLeft(), popover->grab());
    painter.end();
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    // mkpath also succeeds when the folder is already there, so repeated runs overwrite the same
    // picture.
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + name));
}
} // namespace

TEST_F(GuidedExtractionTest, TheLinksButtonShowsTheResultsInAPopoverWhileTheSidebarIsHidden)
{
    ZRGuidedExtractionWindowController& controller = openClips(2);
    ASSERT_TRUE(controller.toggleSidebarButton()->isChecked()) << "the sidebar is shown at first";
    QWidget* sidebar = controller.sidebarList()->parentWidget();
    EXPECT_EQ(sidebar->width(), ZRGuidedExtractionWindowController::sidebarWidth);
    controller.toggleSidebarButton()->click();
    // The option changes with the click itself, while the sidebar widget is still on screen for
    // its animation.
    EXPECT_FALSE(DIRUvuz::shared().options().showsSidebar);
    // It slides shut rather than vanishing.
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sidebar->isVisible(); }, 3000));
    ZRBadgedButton* links = controller.extractedLinksToolbarButton();
    ASSERT_TRUE(links->isVisible());
    EXPECT_EQ(links->badge(), 2);
    links->click();
    ZRPopover* popover = controller.extractedLinksPopover();
    ASSERT_TRUE(popover->isVisible());
    // The popover's geometry is compared in screen coordinates, so the button's lower edge has to
    // be mapped to them first.
    EXPECT_GE(popover->geometry().top(), links->mapToGlobal(QPoint(0, links->height())).y()) << "below the button";
    ZRUGEResultsList* list = controller.extractedLinksPopoverList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->infoCell(1)->nameText(), QStringLiteral("clip1.mp4"));
    // The swipe comes before the picture so that the picture shows a revealed action, and it
    // leaves a button for the first Escape to go to.
    drag(list->rowView(1), QPoint(-80, 0));
    savePicture(controller.window(), popover, QStringLiteral("guided-extraction-links-popover.png"));

    // Escape puts back a revealed action first, then the popover.
    QTest::keyClick(list->rowView(1)->revealedActionButtons().first(), Qt::Key_Escape);
    EXPECT_TRUE(list->rowView(1)->revealedActionButtons().isEmpty());
    EXPECT_TRUE(popover->isVisible());
    // With no action revealed any more, the same key now closes the popover, here sent from its
    // search field.
    QTest::keyClick(controller.extractedLinksPopoverSearchField(), Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
    links->click();
    ASSERT_TRUE(popover->isVisible());

    // The popover's rows act on the same results as the sidebar's.
    list->actionsCell(0)->addButton()->click();
    // The batch reaches the engine some time after the click. This has to be an ASSERT because the
    // next line takes the first batch, which must exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->addedBatches.size() == 1; }, 5000));
    EXPECT_EQ(engine->addedBatches.first().first()->url().path(), QStringLiteral("/clip0.mp4"));
    // An added result leaves both lists and also lowers the badge, from 2 to 1. A swiped Remove,
    // tested further down, leaves the badge alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == 1 && controller.sidebarList()->count() == 1; }, 2000));
    EXPECT_EQ(links->badge(), 1);

    // The reply is set up before _rename() runs, because the new name is checked right after that
    // call. The row left at index 0 is clip1.
    alerts->answer(ZRAlertFirstButtonReturn, false, QStringLiteral("Renamed"));
    list->infoCell(0)->_rename();
    EXPECT_EQ(controller.sidebarList()->infoCell(0)->nameText(), QStringLiteral("Renamed")) << "the sidebar shows the new name too";

    // Showing the sidebar puts the button and its popover away; the sidebar slides open.
    controller.toggleSidebarButton()->click();
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_FALSE(links->isVisible());
    EXPECT_FALSE(popover->isVisible());
    EXPECT_TRUE(DIRUvuz::shared().options().showsSidebar);
    // This must be read before the event loop runs again: the sidebar is already visible but still
    // narrower than its full width, which tells sliding from jumping open.
    EXPECT_LT(sidebar->width(), ZRGuidedExtractionWindowController::sidebarWidth);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sidebar->width() == ZRGuidedExtractionWindowController::sidebarWidth; }, 3000));
}

TEST_F(GuidedExtractionTest, BothSearchFieldsFilterTheOneListByNameTitleKindOrAddressAndMirrorEachOther)
{
    // The expected counts rely on the lists holding just the two results appended here.
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/none"));
    controller.linksController()->append({ direct(QStringLiteral("https://cdn.example.com/v/clip.mp4")),
        direct(QStringLiteral("https://media.example.com/d/feed.mp4"), QStringLiteral("Evening News")) });
    QLineEdit* sidebar = controller.searchField();
    QLineEdit* popover = controller.extractedLinksPopoverSearchField();
    // The first result has no title and sits on the cdn host; the second is titled "Evening News"
    // and sits on the media host. "CLIP" finds one regardless of case, "direct downloader" finds
    // both by kind, and "example" finds both by address. Spaces around a query are ignored, so
    // three spaces list everything, like an empty field.
    const struct {
        const char* query;
        bool inPopover;
        int listed;
    } cases[] = {
        { "CLIP", true, 1 },
        { "evening", false, 1 },
        { "direct downloader", true, 2 },
        { "media.example", false, 1 },
        { "example", true, 2 },
        { "  clip  ", false, 1 },
        { "   ", true, 2 },
        { "nothing", false, 0 },
        { "", true, 2 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.query);
        QLineEdit* typedIn = test.inPopover ? popover : sidebar;
        QLineEdit* other = test.inPopover ? sidebar : popover;
        // A query replaces the one before it and differs from it, which matters because QLineEdit
        // reports a change only when the text really changes. The last query is empty and leaves
        // both fields clear.
        typedIn->setText(QString::fromLatin1(test.query));
        EXPECT_EQ(other->text(), QString::fromLatin1(test.query)) << "copied as typed, spaces and all";
        EXPECT_EQ(controller.sidebarList()->count(), test.listed);
        EXPECT_EQ(controller.extractedLinksPopoverList()->count(), test.listed);
    }
    // A result found while a filter is set is listed only when it matches.
    sidebar->setText(QStringLiteral("news"));
    // "news" already lists feed.mp4 by its title, so the count stays at 1 after other.mp4 and
    // rises to 2 with news.mp4.
    controller.linksController()->append({ direct(QStringLiteral("https://cdn.example.com/v/other.mp4")) });
    EXPECT_EQ(controller.sidebarList()->count(), 1);
    controller.linksController()->append({ direct(QStringLiteral("https://cdn.example.com/v/news.mp4")) });
    EXPECT_EQ(controller.extractedLinksPopoverList()->count(), 2);
}

TEST_F(GuidedExtractionTest, ASidewaysSwipeOverARowRevealsRemoveAtItsTrailingEdge)
{
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/none"));
    controller.linksController()->append({ direct(QStringLiteral("https://cdn.example.com/v/a.mp4")), direct(QStringLiteral("https://cdn.example.com/v/b.mp4")) });
    ZRUGEResultsList* list = controller.sidebarList();
    ASSERT_EQ(list->count(), 2);
    // Direction, distance and slope all count: 80 to the left reveals the action, while 20 is too
    // short and (-60, 50) is too steep. Small vertical wobble, such as 4 over 80, is tolerated.
    const struct {
        const char* name;
        std::function<void(ZRUGEResultRowView*)> gesture;
        bool reveals;
    } cases[] = {
        { "drag to the left", [](ZRUGEResultRowView* row) { drag(row, QPoint(-80, 4)); }, true },
        { "drag to the right", [](ZRUGEResultRowView* row) { drag(row, QPoint(80, 0)); }, false },
        { "short drag", [](ZRUGEResultRowView* row) { drag(row, QPoint(-20, 0)); }, false },
        { "mostly downwards", [](ZRUGEResultRowView* row) { drag(row, QPoint(-60, 50)); }, false },
        { "touchpad to the left", [](ZRUGEResultRowView* row) { scroll(row, QPoint(-60, 2), QPoint(-180, 6)); }, true },
        { "touchpad upwards", [](ZRUGEResultRowView* row) { scroll(row, QPoint(2, -60), QPoint(6, -180)); }, false },
        { "tilted wheel to the left", [](ZRUGEResultRowView* row) { scroll(row, QPoint(), QPoint(-240, 0)); }, true },
        { "drift while scrolling down", [](ZRUGEResultRowView* row) {
             // The sideways parts add up to 6 * -17 = -102, further than the 60 pixel swipe that
             // does reveal the action, but the gesture also moves 240 vertically. It opens with a
             // purely sideways event, so judging by the first event or by sideways distance alone
             // would fail here.
             QList<QPoint> gesture;
             for (int step = 0; step < 6; ++step)
                 gesture << QPoint(-15, 0) << QPoint(-2, 40);
             scrollGesture(row, gesture);
         }, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ZRUGEResultRowView* row = list->rowView(1);
        test.gesture(row);
        EXPECT_EQ(revealedTitles(row), test.reveals ? QStringList { QStringLiteral("Remove") } : QStringList());
        // isHidden() reports the cell's own hidden state, whether or not its parents are on
        // screen.
        EXPECT_EQ(row->actionsCell()->isHidden(), test.reveals) << "the revealed action covers the row's buttons";
        // The cases share one row, so it has to be closed again; otherwise a gesture that should
        // reveal nothing would start from an open row.
        row->concealActions();
    }

    // Swiping back, or Escape, puts the action away; one row shows its actions at a time.
    ZRUGEResultRowView* first = list->rowView(0);
    ZRUGEResultRowView* second = list->rowView(1);
    drag(first, QPoint(-80, 0));
    drag(first, QPoint(80, 0));
    EXPECT_TRUE(revealedTitles(first).isEmpty());
    // The first row is opened again so that the swipe on the second has something to close.
    drag(first, QPoint(-80, 0));
    drag(second, QPoint(-80, 0));
    EXPECT_TRUE(revealedTitles(first).isEmpty());
    EXPECT_EQ(revealedTitles(second).size(), 1);
    QTest::keyClick(second->revealedActionButtons().first(), Qt::Key_Escape);
    EXPECT_TRUE(revealedTitles(second).isEmpty());

    // From the keyboard: Delete on a row's button shows the action, Return chooses it.
    QTest::keyClick(second->actionsCell()->detailsButton(), Qt::Key_Delete);
    // An ASSERT, since the next line takes the first revealed button. Showing the action must not
    // remove the row yet; Return does that.
    ASSERT_EQ(revealedTitles(second), QStringList { QStringLiteral("Remove") });
    QTest::keyClick(second->revealedActionButtons().first(), Qt::Key_Return);
    // The removal is checked without waiting. The removed row was b.mp4, and its pointer is not
    // used after this point.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->infoCell(0)->nameText(), QStringLiteral("a.mp4"));
}

TEST_F(GuidedExtractionTest, ASwipedRemoveTakesTheShownRowOutOfTheListOnly)
{
    ZRGuidedExtractionWindowController& controller = openClips(3);
    ASSERT_EQ(controller.extractedLinksToolbarButton()->badge(), 3);
    // With a filter the row is the filtered list's: the only one shown is the last result.
    controller.searchField()->setText(QStringLiteral("clip2"));
    ZRUGEResultsList* list = controller.sidebarList();
    ASSERT_EQ(list->count(), 1);
    drag(list->rowView(0), QPoint(-80, 0));
    ASSERT_EQ(list->rowView(0)->revealedActionButtons().size(), 1);
    // The clicked row has index 0 in the filtered list but is the third result overall. Taking the
    // row number as an index into the unfiltered results would remove clip0 instead, which the
    // names below would show.
    list->rowView(0)->revealedActionButtons().first()->click();
    EXPECT_EQ(list->count(), 0);
    // The filter is cleared so that the popover's count below covers both remaining results.
    controller.searchField()->clear();
    QStringList listed;
    for (const auto& result : results())
        listed.append(result->url().fileName());
    EXPECT_EQ(listed, (QStringList { QStringLiteral("clip0.mp4"), QStringLiteral("clip1.mp4") }));
    // The engine keeps it, so the badge still counts three.
    EXPECT_EQ(controller.resourceProcessor()->downloaderItems().size(), 3);
    EXPECT_EQ(controller.extractedLinksToolbarButton()->badge(), 3);
    EXPECT_EQ(controller.extractedLinksPopoverList()->count(), 2);
}

TEST_F(GuidedExtractionTest, TheEnginesNoticesReachTheFloatingNotifications)
{
    open(QStringLiteral("/none"));
    DIRUvuz::SystemNotificationProvider* provider = DIRUvuz::shared().providers.systemNotificationProvider;
    // The test stops here when no provider is registered, since the calls below go through this
    // pointer.
    ASSERT_NE(provider, nullptr) << "registered when the window loads";
    EXPECT_TRUE(bool(DIRUvuz::shared().providers.auxilliaryWebViewController));
    ZRSystemNotificationCenter& center = ZRSystemNotificationCenter::shared();
    provider->showMessage(QStringLiteral("Saved"), QStringLiteral("example.com"), QStringLiteral("notice-1"));
    // The notification is an optional, so it has to hold a value before its fields are read.
    ASSERT_TRUE(center.currentNotification().has_value());
    EXPECT_EQ(center.currentNotification()->message, QStringLiteral("Saved"));
    EXPECT_EQ(center.currentNotification()->subtitle, QStringLiteral("example.com"));
    EXPECT_EQ(center.currentNotification()->identifier, QStringLiteral("notice-1"));
    // The mark is compared with that of a confirmation built on the spot, so the test does not
    // depend on the image's name.
    EXPECT_EQ(center.currentNotification()->systemImageName,
        ZRSystemNotification::confirmationMessage(QString(), std::nullopt, QString()).systemImageName) << "a confirmation, with its mark";

    // Collects the texts a user could read in the notification panels now on screen. Hidden or
    // empty labels are skipped, so a progress panel without text adds nothing.
    const auto progressTexts = [] {
        QStringList texts;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<ZRNotificationPanel*>(widget) && widget->isVisible())
                for (QLabel* label : widget->findChildren<QLabel*>())
                    if (label->isVisibleTo(widget) && !label->text().isEmpty())
                        texts.append(label->text());
        return texts;
    };
    // The "Saved" notice may still be showing, so the texts are compared with this snapshot rather
    // than with an empty list.
    const QStringList before = progressTexts();
    provider->showProgressIndicator(std::nullopt);
    EXPECT_TRUE(center.isShowingProgressIndicator());
    EXPECT_EQ(progressTexts(), before) << "no text, none shown";
    provider->showProgressIndicator(QStringLiteral("Preparing"));
    EXPECT_TRUE(progressTexts().contains(QStringLiteral("Preparing")));
    provider->hideProgressIndicator();
    // Hiding may take effect later than the call, so the state is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !center.isShowingProgressIndicator(); }, 5000));
}

TEST_F(GuidedExtractionTest, ClearTakesHiddenResultsAtOnceAndClosesUpTheShownRowsFirst)
{
    ZRGuidedExtractionWindowController& controller = openClips(3);
    controller.searchField()->setText(QStringLiteral("clip1"));
    ZRUGEResultsList* list = controller.sidebarList();
    ASSERT_EQ(list->count(), 1);
    // Measured before clear(), as the height that a closing row is compared with.
    const int fullHeight = list->visualItemRect(list->item(0)).height();
    controller.clear();
    // Between clear() and the end of the animation the sides differ on purpose: the shown result
    // is still in results() while the engine's list is already empty. These checks must run before
    // the event loop does.
    ASSERT_EQ(results().size(), 1) << "the two the filter hides are gone at once";
    EXPECT_EQ(results().first()->url().fileName(), QStringLiteral("clip1.mp4"));
    EXPECT_FALSE(list->rowView(0)->isEnabled()) << "a leaving row takes no more clicks";
    EXPECT_EQ(controller.resourceProcessor()->downloaderItems().size(), 0) << "the engine forgets them while the row closes";
    // Either a lower row or no row counts, since the animation can finish between two polls.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == 0 || list->visualItemRect(list->item(0)).height() < fullHeight; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return results().isEmpty() && list->count() == 0; }, 2000));
    EXPECT_EQ(controller.extractedLinksToolbarButton()->badge(), 0);
    // Without the filter, a hidden result that had survived the clearing would appear here.
    controller.searchField()->clear();
    EXPECT_EQ(list->count(), 0);
}
