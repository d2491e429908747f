/*
 * Checks the guided extraction window's options: user agent, muting, HLS collapsing, popup
 * windows, the compatibility layer and the supported site warning. The fixture puts the shared
 * options and preferences back to known values before each test, then opens pages on a local
 * server whose request log shows what was really sent. Changes made in the popover are checked in
 * the live window, in the stored options and often in a second window opened afterwards. Closing a
 * window destroys the shared controller, so references to it and its popover must not be used
 * after that.
 */
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/guided/DIRUvuz.h"
#include "ZRCore/ZRUserAgent.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEOptionsPopover.h"
#include "ui/guided_extraction/ZRUGESupportedSiteWarningView.h"
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {
// Looks a preset up by its exact title. ADD_FAILURE records the miss but does not stop the test,
// so an empty string still goes back to the caller, which in the table of stored agents would read
// as nothing stored.
QString preset(const char* title)
{
    for (const ZRUserAgent::Preset& preset : ZRUserAgent::presets())
        if (qstrcmp(preset.title, title) == 0)
            return preset.agent;
    ADD_FAILURE() << "no preset " << title;
    return {};
}

// Links under a path prefix are taken by a kind of downloader of the test's own, which asks
// for the warning (or hides it).
void registerKind(const char* name, const QString& prefix, bool hidesWarning)
{
    // The prefix is captured by value because the registered function outlives this call.
    ZRDownloaderRegistry::registerDownloaderClass({ QString::fromLatin1(name),
        [prefix](const QUrl& url) { return url.path().startsWith(prefix); }, {},
        [](const QUrl& url, const ZRDownloadQualities& qualities, const ZRServerHints&, QObject* parent) -> ZRDownloader* {
            return new HTTPDirectDownloader(url, qualities, parent);
        },
        hidesWarning });
}

class GuidedExtractionOptionsTest : public GuidedExtractionTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the page served below needs its server.
        GuidedExtractionTest::SetUp();
        // Options and preferences are shared by the whole process, so values left by an earlier
        // test would otherwise carry over into this one.
        DIRUvuz::shared().setOptions({});
        DIRUvuz::arePopupWindowsEnabledInUserGuidedExtraction.set(true);
        ZRPreferences::shared().setBoolean(QString::fromLatin1(ZRGuidedExtractionWindowController::dontShowWarningKey), false);
        servePage(QStringLiteral("/page.html"), "<html><head><title>Page</title></head><body>Page</body></html>");
    }

    // Returns once the server has seen a new request for the path, which is before the page has
    // finished loading. Tests that run scripts or count loads settle first.
    ZRGuidedExtractionWindowController& openPage(const QString& path = QStringLiteral("/page.html"))
    {
        // The same path is opened several times in one test, so a new load is told by growth: with
        // 1 request logged already, the wait ends at the second.
        const int before = int(server.requests(path).size());
        ZRGuidedExtractionWindowController& controller = open(path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests(path).size() > before; }, 20000));
        return controller;
    }
    void closeWindow() { ZRGuidedExtractionWindowController::setShared(nullptr); }
    QByteArray lastAgentSeen(const QString& path = QStringLiteral("/page.html")) const
    {
        const QList<LoopbackHttpServer::Request> requests = server.requests(path);
        // Gives the agent of the latest request, or an empty value when the path has not been
        // requested.
        return requests.isEmpty() ? QByteArray() : requests.last().header("user-agent");
    }
    // What a script in the page gives back.
    static QString evaluate(ZRGuidedExtractionWindowController& controller, const QString& script)
    {
        // The result comes back through a callback that writes to these locals by reference, so
        // the function waits for it before returning. A script without a value reads as an empty
        // string.
        std::optional<QString> read;
        bool done = false;
        controller.webViewProvider()->evaluateJavaScript(script, [&](const std::optional<QString>& value) {
            read = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return read.value_or(QString());
    }
    // Starts no reload itself. It waits for the one set off by the option change just before, so
    // it has to be called directly after that change: the count is taken on entry, and a request
    // logged earlier would not end the wait.
    static void reloadAndWait(ZRGuidedExtractionWindowController& controller, LoopbackHttpServer& server)
    {
        const int before = int(server.requests(QStringLiteral("/page.html")).size());
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests(QStringLiteral("/page.html")).size() > before; }, 20000));
        // The request is logged before the page is ready, so a short pause follows for scripts
        // that are run next.
        settle(300);
        Q_UNUSED(controller);
    }
};

// Each case opens two windows. The first must use the stored agent as it is, even where opening it
// rewrites the stored value; the second must use the rewritten value. A Safari 14 (macOS) preset
// is thus sent once and then gives way to the default agent.
TEST_F(GuidedExtractionOptionsTest, StoredAgentsAreRestoredAndTheSafariPresetsBecomeTheDefaultsForLaterWindows)
{
    const struct {
        const char* name;
        QString stored;
        int segment;
        bool customShown;
        QString storedAfterwards;
    } cases[] = {
        { "a macOS Safari preset", preset("Safari 14 (macOS)"), ZRUGEOptionsPopover::DefaultAgent, false, ZRUserAgent::defaultAgent().string },
        { "an iOS Safari preset", preset("Safari 11 (iOS)"), ZRUGEOptionsPopover::MobileAgent, false, ZRUserAgent::defaultMobile().string },
        { "a Firefox preset", preset("Firefox 109"), ZRUGEOptionsPopover::CustomAgent, true, preset("Firefox 109") },
        { "a text of the user's", QStringLiteral("MyBrowser/1.0"), ZRUGEOptionsPopover::CustomAgent, true, QStringLiteral("MyBrowser/1.0") },
        { "nothing stored yet", QString(), ZRUGEOptionsPopover::DefaultAgent, false, ZRUserAgent::defaultAgent().string },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DIRUvuz::Options options;
        options.userAgent = testCase.stored;
        DIRUvuz::shared().setOptions(options);
        // An empty stored agent means the default one, so that is what the first window has to
        // send.
        const QString sentNow = testCase.stored.isEmpty() ? ZRUserAgent::defaultAgent().string : testCase.stored;

        ZRGuidedExtractionWindowController& controller = openPage();
        ZRUGEOptionsPopover* popover = controller.optionsPopover();
        EXPECT_EQ(controller.webViewProvider()->userAgent(), sentNow) << "this window keeps the stored agent";
        EXPECT_EQ(lastAgentSeen(), sentNow.toUtf8()) << "the page's requests carry it";
        EXPECT_EQ(popover->selectedSegment(), testCase.segment);
        EXPECT_EQ(!popover->customUserAgentContainer()->isHidden(), testCase.customShown);
        if (testCase.customShown) {
            EXPECT_EQ(popover->customUserAgentTextField()->text(), testCase.stored);
        }
        // Nothing was clicked in between, so any difference from the stored text comes from
        // opening the window.
        EXPECT_EQ(DIRUvuz::shared().options().userAgent, testCase.storedAfterwards);
        closeWindow();

        // A new window reads the options again, which shows the value that was really kept.
        ZRGuidedExtractionWindowController& next = openPage();
        EXPECT_EQ(next.webViewProvider()->userAgent(), testCase.storedAfterwards) << "the next window";
        EXPECT_EQ(lastAgentSeen(), testCase.storedAfterwards.toUtf8());
        closeWindow();
    }
}

TEST_F(GuidedExtractionOptionsTest, ACustomAgentLosesItsControlCharactersAndIsWhatThePageSendsAndReads)
{
    ZRGuidedExtractionWindowController& controller = openPage();
    ZRUGEOptionsPopover* popover = controller.optionsPopover();

    // The custom segment starts from the agent in use.
    popover->userAgentSegmentedControl()->button(ZRUGEOptionsPopover::CustomAgent)->click();
    // The field has to be filled with the default agent here, because the options started out
    // empty.
    EXPECT_FALSE(popover->customUserAgentContainer()->isHidden());
    EXPECT_EQ(popover->customUserAgentTextField()->text(), ZRUserAgent::defaultAgent().string);
    EXPECT_EQ(DIRUvuz::shared().options().userAgent, ZRUserAgent::defaultAgent().string);
    // Choosing the segment reloads the page even though the agent text is the same. That load is
    // waited out here so that it is not mistaken for the one after the next edit.
    reloadAndWait(controller, server);

    // Holds a tab, a bell (U+0007) and a next-line character (U+0085). They are removed, not
    // replaced by spaces, so "Trovik\tTest" becomes "TrovikTest" while the ordinary spaces stay.
    popover->customUserAgentTextField()->setText(QStringLiteral("Trovik\tTest/1.0\u0007 (X-Injected: \u0085yes)"));
    // setText does not emit editingFinished, so the signal is sent by hand to stand for the user
    // leaving the field.
    Q_EMIT popover->customUserAgentTextField()->editingFinished();
    const QString cleaned = QStringLiteral("TrovikTest/1.0 (X-Injected: yes)");
    EXPECT_EQ(popover->customUserAgentTextField()->text(), cleaned);
    EXPECT_EQ(controller.webViewProvider()->userAgent(), cleaned);
    EXPECT_EQ(DIRUvuz::shared().options().userAgent, cleaned);
    reloadAndWait(controller, server);
    // The agent is checked in both places a site can see it: the request header and the navigator
    // object.
    EXPECT_EQ(lastAgentSeen(), cleaned.toUtf8());
    EXPECT_EQ(evaluate(controller, QStringLiteral("navigator.userAgent")), cleaned);

    // A preset fills the field and keeps the custom segment.
    QMenu* presets = popover->customUserAgentsPopUpButton()->menu();
    ASSERT_EQ(presets->actions().size(), ZRUserAgent::presets().size());
    // The position depends on the order of the presets; the title check below fails if that order
    // changes.
    QAction* firefox = presets->actions().at(9);
    EXPECT_EQ(firefox->text(), QStringLiteral("Firefox 143"));
    firefox->trigger();
    EXPECT_EQ(popover->selectedSegment(), int(ZRUGEOptionsPopover::CustomAgent));
    EXPECT_EQ(popover->customUserAgentTextField()->text(), preset("Firefox 143"));
    EXPECT_EQ(DIRUvuz::shared().options().userAgent, preset("Firefox 143"));
    reloadAndWait(controller, server);
    EXPECT_EQ(lastAgentSeen(), preset("Firefox 143").toUtf8());

    // The mobile segment hides the custom text.
    popover->userAgentSegmentedControl()->button(ZRUGEOptionsPopover::MobileAgent)->click();
    EXPECT_TRUE(popover->customUserAgentContainer()->isHidden());
    reloadAndWait(controller, server);
    EXPECT_EQ(lastAgentSeen(), ZRUserAgent::defaultMobile().string.toUtf8());
    closeWindow();

    // A stored agent with a line break (an edited settings file) is cleaned before it is sent.
    DIRUvuz::Options options;
    // In a request, a line break would end the header and start a new one. With both characters
    // removed, the text stays one value: "Edited/2.0Cookie: stolen".
    options.userAgent = QStringLiteral("Edited/2.0\r\nCookie: stolen");
    DIRUvuz::shared().setOptions(options);
    ZRGuidedExtractionWindowController& edited = openPage();
    EXPECT_EQ(edited.webViewProvider()->userAgent(), QStringLiteral("Edited/2.0Cookie: stolen"));
    EXPECT_EQ(lastAgentSeen(), QByteArray("Edited/2.0Cookie: stolen"));
}

TEST_F(GuidedExtractionOptionsTest, OptionSwitchesAreStoredWholeAndMutingTwiceLeavesThePageAsItWas)
{
    ZRGuidedExtractionWindowController& controller = openPage();
    settle(300);
    // Taken after the page has settled, so that the first load is not counted against muting.
    const int loads = int(server.requests(QStringLiteral("/page.html")).size());
    EXPECT_EQ(controller.muteButton()->symbolName(), QStringLiteral("audio-volume-high"));
    controller.muteButton()->click();
    EXPECT_TRUE(controller.webViewProvider()->isMuted());
    EXPECT_TRUE(DIRUvuz::shared().options().isMuted);
    EXPECT_EQ(controller.muteButton()->symbolName(), QStringLiteral("audio-volume-muted"));
    controller.muteButton()->click();
    EXPECT_FALSE(controller.webViewProvider()->isMuted());
    EXPECT_EQ(controller.muteButton()->symbolName(), QStringLiteral("audio-volume-high"));
    // A reload caused by either click would need time to reach the server, hence the pause before
    // counting.
    settle(500);
    EXPECT_EQ(server.requests(QStringLiteral("/page.html")).size(), loads) << "muting reloads nothing";

    // Each switch changes its own field and leaves the others as they were.
    ZRUGEOptionsPopover* popover = controller.optionsPopover();
    popover->collapseHLSItemsCheckBox()->click();
    EXPECT_FALSE(DIRUvuz::shared().options().collapsesHLSItems);
    // Popup windows have a preference of their own outside the options, so this one is read
    // separately.
    popover->enablePopupWindowsCheckBox()->click();
    EXPECT_FALSE(DIRUvuz::arePopupWindowsEnabledInUserGuidedExtraction.get());
    popover->includeCompatibilityLayerButton()->click();
    // Read once after all the clicks: collapsing went from on to off and the layer from off to on.
    // Muting was switched twice and the sidebar not at all, so both keep their starting values.
    const DIRUvuz::Options stored = DIRUvuz::shared().options();
    EXPECT_TRUE(stored.includesCompatibilityLayer);
    EXPECT_FALSE(stored.collapsesHLSItems);
    EXPECT_FALSE(stored.isMuted);
    EXPECT_TRUE(stored.showsSidebar);
    EXPECT_EQ(stored.userAgent, ZRUserAgent::defaultAgent().string);
    closeWindow();

    // The next window starts from what was stored.
    ZRGuidedExtractionWindowController& next = openPage();
    EXPECT_FALSE(next.optionsPopover()->collapseHLSItemsCheckBox()->isChecked());
    EXPECT_FALSE(next.optionsPopover()->enablePopupWindowsCheckBox()->isChecked());
    EXPECT_TRUE(next.optionsPopover()->includeCompatibilityLayerButton()->isChecked());
    EXPECT_TRUE(next.webViewProvider()->includesCompatibilityLayer());
}

TEST_F(GuidedExtractionOptionsTest, TheCompatibilityLayerHidesMediaSourceExtensionsFromThePage)
{
    ZRGuidedExtractionWindowController& controller = openPage();
    settle(300);
    // typeof gives a string even for a missing name, so the same script works before and after the
    // layer is switched on.
    const auto mediaSource = [&] { return evaluate(controller, QStringLiteral("typeof window.MediaSource")); };
    EXPECT_EQ(mediaSource(), QStringLiteral("function"));
    // Counted before the click, so that the reload it causes is seen as growth.
    const int before = int(server.requests(QStringLiteral("/page.html")).size());
    controller.optionsPopover()->includeCompatibilityLayerButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests(QStringLiteral("/page.html")).size() > before; }, 20000)) << "the page is loaded again";
    // Asked too early, the script could still answer from the old page.
    settle(500);
    EXPECT_EQ(mediaSource(), QStringLiteral("undefined"));
}

// Moves one window through several sites, so each step builds on the one before. The two
// registered kinds differ in their path prefix and in whether they hide the warning.
TEST_F(GuidedExtractionOptionsTest, TheWarningStripShowsForSupportedSitesOnlyUntilTheUserSaysNever)
{
    registerKind("WarningTestSupportedDownloader", QStringLiteral("/supported/"), false);
    registerKind("WarningTestQuietDownloader", QStringLiteral("/quiet/"), true);
    for (const char* path : { "/supported/watch.html", "/supported/other.html", "/quiet/watch.html" })
        servePage(QString::fromLatin1(path), "<html><head><title>Watch</title></head><body>Video</body></html>");

    ZRGuidedExtractionWindowController& controller = openPage(QStringLiteral("/supported/watch.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.isSupportedSiteWarningShown(); }, 10000)) << "a supported site";

    // Adding the current link queues the page itself and hides the strip.
    controller.supportedSiteWarningView()->addCurrentLinkButton()->click();
    EXPECT_FALSE(controller.isSupportedSiteWarningShown());
    ASSERT_EQ(engine->addedBatches.size(), 1);
    ASSERT_EQ(engine->addedBatches.first().size(), 1);
    EXPECT_EQ(engine->addedBatches.first().first()->url(), server.url(QStringLiteral("/supported/watch.html")));

    // The strip's absence cannot be waited for, so the pause after the address has changed gives a
    // wrongly shown strip time to appear before it is checked.
    const auto load = [&](const QString& path) {
        controller.loadURL(server.url(path));
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.webViewProvider()->url() == server.url(path); }, 20000)) << path.toStdString();
        settle(300);
    };
    load(QStringLiteral("/page.html"));
    EXPECT_FALSE(controller.isSupportedSiteWarningShown()) << "a site the engine cannot read";
    // No kind of downloader takes this page, so the number of batches has to stay at the 1 queued
    // above.
    controller.addCurrentLinkToQueue();
    EXPECT_EQ(engine->addedBatches.size(), 1) << "nothing to queue there";

    load(QStringLiteral("/quiet/watch.html"));
    EXPECT_FALSE(controller.isSupportedSiteWarningShown()) << "a kind that hides the warning";

    load(QStringLiteral("/supported/other.html"));
    EXPECT_TRUE(controller.isSupportedSiteWarningShown());
    controller.supportedSiteWarningView()->hideButton()->click();
    EXPECT_FALSE(controller.isSupportedSiteWarningShown());
    // The strip was hidden on the other page, so showing it here proves that the choice did not
    // carry over.
    load(QStringLiteral("/supported/watch.html"));
    EXPECT_TRUE(controller.isSupportedSiteWarningShown()) << "hiding lasts for one page";

    controller.supportedSiteWarningView()->dontShowAgainButton()->click();
    EXPECT_FALSE(controller.isSupportedSiteWarningShown());
    EXPECT_TRUE(ZRPreferences::shared().boolean(QString::fromLatin1(ZRGuidedExtractionWindowController::dontShowWarningKey), false));
    // This address showed the strip earlier in the test, so its absence now comes from the stored
    // preference.
    load(QStringLiteral("/supported/other.html"));
    EXPECT_FALSE(controller.isSupportedSiteWarningShown()) << "never again";
}

// Saves pictures of the options popover and of the window with its warning strip. The assertions
// cover showing the widgets and writing the files; how the controls look is left to whoever opens
// the pictures.
TEST_F(GuidedExtractionOptionsTest, TheOptionsPopoverIsDrawnWithEveryControlReadable)
{
    DIRUvuz::Options options;
    options.userAgent = preset("Chrome 140");
    DIRUvuz::shared().setOptions(options);
    ZRGuidedExtractionWindowController& controller = openPage();
    ZRUGEOptionsPopover* popover = controller.optionsPopover();
    controller.showOptionsPopover();
    // The popover has to be on screen before it is grabbed, and the short pause after that leaves
    // time for drawing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    QTest::qWait(100);
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    // mkpath also succeeds when the folder exists, and later runs write to the same two file
    // names.
    QDir().mkpath(folder);
    EXPECT_TRUE(popover->grab().toImage().save(folder + QStringLiteral("/guided-extraction-options.png"), "PNG"));
    // The popover is closed before the window behind it is pictured.
    popover->hide();

    // The window with its warning strip, for a look at the toolbar and the strip.
    registerKind("WarningTestSupportedDownloader", QStringLiteral("/supported/"), false);
    // The kind is registered and the page served again here, so this test also works when it is
    // run alone.
    servePage(QStringLiteral("/supported/picture.html"), "<html><head><title>Watch</title></head><body>Video</body></html>");
    controller.loadURL(server.url(QStringLiteral("/supported/picture.html")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.isSupportedSiteWarningShown(); }, 20000));
    QTest::qWait(300);
    EXPECT_TRUE(controller.window()->grab().toImage().save(folder + QStringLiteral("/guided-extraction-warning-strip.png"), "PNG"));
}
} // namespace
