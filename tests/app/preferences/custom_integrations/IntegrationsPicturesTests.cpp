// Renders the custom-integrations pane with an integration selected, its code sheet, the
// console and the classic pane to PNG files under the build's test-output folder.
#include "preferences/custom_integrations/IntegrationPaneTestSupport.h"

#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ui/preferences/custom_integrations/CodeEditorView.h"
#include "ui/preferences/custom_integrations/CustomIntegrationEditorView.h"
#include "ui/preferences/custom_integrations/CustomIntegrationsListView.h"
#include "ui/preferences/custom_integrations/CustomIntegrationsPreferencesController.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController+ConsoleViewController.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesViewController.h"

#include <QTest>
#include <QThread>

namespace {
// The script holds a line comment, a block comment, strings, keywords and a number, so a picture
// of it shows several kinds of token at once.
const QString sampleCode = QStringLiteral(
    "// Finds the clip's file on a page of clips.example.\n"
    "const video = document.querySelector(\"video\");\n"
    "if (video && video.currentSrc) {\n"
    "    return video.currentSrc;\n"
    "}\n"
    "/* Older pages keep the file in a data attribute. */\n"
    "const links = [];\n"
    "for (const element of document.querySelectorAll(\"[data-file]\")) {\n"
    "    links.push(new URL(element.dataset.file, location.href).href);\n"
    "}\n"
    "return links.length > 0 ? links : null;\n");

// mkpath succeeds on a folder that exists already, so the call can be repeated for each picture.
// It is needed because saving an image doesn't create missing folders.
QString outputPath(const QString& name)
{
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

class IntegrationsPictures : public IntegrationPaneTest {
protected:
    // The order matters: the tests pick integrations by index, 0 for the one with a script and 1
    // for the one with resource detection.
    void fill()
    {
        CustomIntegration* clips = addIntegration(QStringLiteral("Clips"), QStringLiteral("^https://clips\\.example/v/\\d+"));
        clips->setCode(sampleCode);
        clips->setPostLoadDelay(2);
        // The group in this pattern is left open, so it doesn't compile as a regular expression.
        // Pictures with this row show how an invalid pattern looks beside two valid ones.
        CustomIntegration* lectures = addIntegration(QStringLiteral("Lecture Streams"), QStringLiteral("lectures\\.example\\.edu/(watch"));
        lectures->setExecutionType(CustomIntegration::ExecutionType::resourceDetection);
        lectures->setResourceDetectionMatch(QStringLiteral("master\\.m3u8"));
        lectures->setMatchedResourceConnectionLimit(2);
        addIntegration(QStringLiteral("Podcasts"), QStringLiteral("podcasts\\.example\\.org/episode/"));
    }
};

TEST_F(IntegrationsPictures, PaneWithAScriptIntegrationSelected)
{
    fill();
    auto* pane = new CustomIntegrationsPreferencesController(registry.get());
    // The pane is shown inside the real preferences window, so the pictures include the window's
    // own parts around it. The controller is shared by the process and has to be taken down again
    // at the end of the test.
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController({ { pane } });
    window->selectPane(pane->paneIdentifier());
    window->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    pane->listView()->setSelection(registry->availableIntegrations()[0]);
    // Changing the selection schedules layout and painting. The wait runs the event loop so that
    // the grab shows the finished state.
    QTest::qWait(100);
    EXPECT_TRUE(window->grab().save(outputPath(QStringLiteral("custom-integrations-pane.png")), "PNG"));

    pane->listView()->setSelection(registry->availableIntegrations()[1]);
    QTest::qWait(100);
    EXPECT_TRUE(window->grab().save(outputPath(QStringLiteral("custom-integrations-pane-detection.png")), "PNG"));

    // Back to the first integration, as it is the one that carries sampleCode. showCodeEditor
    // returns while the sheet is still open, which leaves time to grab it.
    pane->listView()->setSelection(registry->availableIntegrations()[0]);
    CodeEditorView* sheet = pane->editorView()->showCodeEditor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QTest::qWait(100);
    EXPECT_TRUE(sheet->grab().save(outputPath(QStringLiteral("custom-integrations-code.png")), "PNG"));
    // The sheet is closed before the window it belongs to is destroyed.
    sheet->accept();
    // Must happen before the fixture goes: the pane points to the fixture's registry, and a shared
    // window left over would outlive it.
    ZRPreferencePanesWindowController::destroySharedController();
}

TEST_F(IntegrationsPictures, Console)
{
    using Console = ZRCustomIntegrationsPreferencesBaseViewController::ConsoleViewController;
    Console* console = Console::show();
    console->resize(560, 300);
    // The lines are logged from a second thread, so the console has to bring them over to the GUI
    // thread before it shows them. QThread::create returns a thread that has not started yet.
    std::unique_ptr<QThread> worker(QThread::create([] {
        for (const char* line : { "Clips: loading https://clips.example/v/1042", "Clips: page loaded, waiting 2 s",
                 "Clips: the script returned 1 link", "Clips: https://cdn.clips.example/1042/clip.mp4 added to the queue",
                 "Lecture Streams: no resource matched master\\.m3u8 within 30 s" })
            CustomIntegration::Log::shared().log(QString::fromUtf8(line));
    }));
    worker->start();
    // A QThread must have finished before its object is destroyed. This wait blocks the GUI thread
    // without running its event loop, so text delivered by queued calls arrives during the
    // qWaitFor below.
    worker->wait();
    // Five lines are logged and each ends in one line break, so five breaks mean that the last
    // line has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->text().count(QLatin1Char('\n')) == 5; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
    QTest::qWait(100);
    EXPECT_TRUE(console->grab().save(outputPath(QStringLiteral("custom-integrations-console.png")), "PNG"));
    // Deleted here so that no console window stays open for the tests that follow.
    delete console;
}

TEST_F(IntegrationsPictures, ClassicPane)
{
    fill();
    // This pane is shown by itself, without the preferences window. As a local object it is
    // destroyed at the end of the test body, before the fixture's registry.
    ZRCustomIntegrationsPreferencesViewController pane(registry.get());
    pane.resize(700, 600);
    pane.loadPreferences();
    pane.selectRow(0);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QTest::qWait(100);
    EXPECT_TRUE(pane.grab().save(outputPath(QStringLiteral("custom-integrations-classic.png")), "PNG"));
}
} // namespace
