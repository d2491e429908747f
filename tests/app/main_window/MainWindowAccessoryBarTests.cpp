/*
 * Checks the main window's accessory buttons and the Touch Bar controls against the clipboard and
 * the queue. Button clicks are judged by the events that the rig's services record, while one test
 * uses the default services and looks for a real window. The Touch Bar tests move one download
 * from waiting to cleared and compare the controls after each step. The clipboard and Touch Bar
 * availability are shared by the whole process, so tests set the state they need first.
 */
#include "main_window/MainWindowTestSupport.h"

#include "ZRTouchBarController.h"
#include "ui/history/ZRHistoryWindowController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
using State = ZRDownloader::State;

// The add button appears twice because its result depends on the clipboard: with text it passes
// that text on, while with an empty clipboard it passes an empty string and then opens the URLs
// sheet.
TEST(MainWindowAccessoryBar, EachButtonRunsItsAction)
{
    MainWindowRig rig;
    struct Case {
        QToolButton* button;
        QString clipboard;
        QStringList events;
    };
    const Case cases[] = {
        { rig.content.loadFromPasteboardButton(), QStringLiteral("http://127.0.0.1/video"),
            { QStringLiteral("clipboard http://127.0.0.1/video") } },
        { rig.content.loadFromPasteboardButton(), QString(), { QStringLiteral("clipboard "), QStringLiteral("open URLs sheet") } },
        { rig.content.historyButton(), QString(), { QStringLiteral("history") } },
        { rig.content.userGuidedExtractionButton(), QString(), { QStringLiteral("user-guided extraction") } },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr);
        if (c.clipboard.isEmpty())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(c.clipboard);
        // Cleared after the clipboard is prepared, so that only the click's own events are
        // compared.
        rig.services.events.clear();
        c.button->click();
        EXPECT_EQ(rig.services.events, c.events) << c.button->text().toStdString();
    }
}

TEST(MainWindowAccessoryBar, TheAddButtonSaysWhatItWillDo)
{
    MainWindowRig rig;
    QToolButton* add = rig.content.loadFromPasteboardButton();
    QGuiApplication::clipboard()->clear();
    // The first check asks for the update explicitly. The second changes the clipboard and makes
    // no such call, so the tooltip must follow by itself.
    rig.manager.pasteboardDidChange();
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add..."));
    QGuiApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1/video"));
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add From Clipboard")) << "follows the clipboard as it changes";
    QGuiApplication::clipboard()->clear();
}

TEST(MainWindowAccessoryBar, TheDefaultServicesReachTheWindows)
{
    // No rig is used here: the services object is the default one, so the shared history window
    // really opens and has to be closed again at the end.
    ZRMainWindowQueueServices services;
    services.openHistory();
    ASSERT_NE(ZRHistoryWindowController::shared().window(), nullptr);
    EXPECT_TRUE(ZRHistoryWindowController::shared().window()->isVisible());
    ZRHistoryWindowController::shared().window()->close();
}

class MainWindowTouchBar : public ::testing::Test {
protected:
    // Runs before the test body, so the Touch Bar is already available when the rig builds its
    // window. TearDown switches it off again for other tests.
    void SetUp() override { ZRTouchBar::setAvailable(true); }
    void TearDown() override { ZRTouchBar::setAvailable(false); }

    // Looks the control up anew on every call, so a check reads its present state. The identifier
    // must exist, as the result is dereferenced without a test.
    static ZRTouchBarControl& control(const QString& identifier)
    {
        return *ZRTouchBarController::shared().touchBar()->control(identifier);
    }
    static ZRTouchBarControl& startPauseStop() { return control(ZRTouchBarController::startPauseStopIdentifier); }
    static ZRTouchBarControl& clear() { return control(ZRTouchBarController::clearIdentifier); }
};

TEST_F(MainWindowTouchBar, ControlsFollowTheQueue)
{
    MainWindowRig rig;
    struct Expected {
        QString startImage;
        bool startEnabled;
        bool stopEnabled;
        bool clearEnabled;
    };
    // Segment 0 is the start or pause button and segment 1 is stop. The label tells which stage
    // failed.
    const auto expect = [&](const Expected& e, const char* when) {
        EXPECT_EQ(startPauseStop().segments().at(0).imageName, e.startImage) << when;
        EXPECT_EQ(startPauseStop().segments().at(0).isEnabled, e.startEnabled) << when;
        EXPECT_EQ(startPauseStop().segments().at(1).isEnabled, e.stopEnabled) << when;
        EXPECT_EQ(clear().isEnabled(), e.clearEnabled) << when;
    };
    expect({ QStringLiteral("PlayTouchBar"), false, false, false }, "an empty queue");

    HubTestDownloader* waiting = rig.add();
    expect({ QStringLiteral("PlayTouchBar"), true, false, false }, "one waiting");

    waiting->start();
    // While a download runs, segment 0 offers pausing and stop becomes available; clearing has to
    // wait until something has finished.
    expect({ QStringLiteral("PauseTouchBar"), true, true, false }, "one running");

    waiting->end();
    expect({ QStringLiteral("PlayTouchBar"), false, false, true }, "one finished");

    // The download is removed through the controller, not the clear control, so the controls must
    // react to the queue itself.
    rig.controller->removeDownloaders({ waiting });
    expect({ QStringLiteral("PlayTouchBar"), false, false, false }, "the finished one cleared");
}
} // namespace
