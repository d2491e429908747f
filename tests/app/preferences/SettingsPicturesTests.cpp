// Renders the settings window on the Destination and both forms of the Postprocessing pane to PNG files under
// the build's test-output folder, at the window's own size, so a reviewer can look at them.
#include "TestEnvironment.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ui/preferences/PostprocessingSettingsPane.h"
#include "ui/preferences/ZRAdvancedPreferencesViewController.h"
#include "ui/preferences/ZRAppearancePreferencesViewController.h"
#include "ui/preferences/ZRBrowserExtensionsController.h"
#include "ui/preferences/ZRExperimentalFeaturesViewController.h"
#include "ui/preferences/ZRFilePreferencesViewController.h"
#include "ui/preferences/ZRGeneralPreferencesViewController.h"
#include "ui/preferences/ZRHistoryPreferencesViewController.h"
#include "ui/preferences/ZRNetworkPreferencesViewController.h"
#include "ui/preferences/ZRPostprocessingPreferencesViewController.h"
#include "ui/preferences/ZRSearchEnginesViewController.h"
#include "ui/preferences/ZRSubtitlesPreferencesViewController.h"
#include "ui/preferences/ZRUpdatesViewController.h"
#include "ui/preferences/supported_sites/ZRSupportedSitesViewController.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Builds a six-pane window, selects one pane, saves its picture and returns the image for size
// checks. Panes are constructed here, so a test stores its settings before calling. The default
// argument is evaluated on each call that omits it, which gives every such window a fresh pane.
// The checks are EXPECT ones because gtest's ASSERT macros need a function that returns void.
QImage render(const QString& identifier, const QString& fileName,
    ZRPreferencePaneViewController* postprocessingPane = new ZRPostprocessingPreferencesViewController)
{
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController({
        { new ZRGeneralPreferencesViewController, new ZRAppearancePreferencesViewController, new ZRFilePreferencesViewController },
        { postprocessingPane, new ZRSubtitlesPreferencesViewController, new ZRNetworkPreferencesViewController },
    });
    // The identifier has to belong to one of the six panes above, including whichever
    // postprocessing pane was passed in.
    EXPECT_TRUE(window->selectPane(identifier));
    window->showWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    // qWait keeps the event loop running, so layout and painting still pending after the first
    // exposure can finish before the grab.
    QTest::qWait(100);
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    // QImage::save creates no directories, so the folder has to exist before the picture is
    // written.
    QDir().mkpath(folder);
    // The QImage holds its own pixels, so it can be returned after the window is destroyed below.
    const QImage image = window->grab().toImage();
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + fileName, "PNG"));
    ZRPreferencePanesWindowController::destroySharedController();
    return image;
}
} // namespace

TEST(SettingsPictures, DestinationPane)
{
    const QString movies = TestEnvironment::current().root() + QStringLiteral("/Movies");
    QDir().mkpath(movies);
    // The folder, name format and sorting switch are stored before render() constructs the file
    // pane, so that the picture shows these values instead of whatever was set earlier.
    ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(movies));
    ZREnginePreferences::setFileNameFormat(QStringLiteral("<__playlist_info_full__> - <__title__> [<__rendition_resolution__>]"));
    ZREnginePreferences::sortFilesByHost.set(true);
    const QImage image = render(ZRFilePreferencesViewController::identifier, QStringLiteral("settings-destination.png"));
    // The width of a grabbed image is in device pixels, so on a display with a scale factor of 2 a
    // window 300 units wide already gives 600.
    EXPECT_GE(image.width(), 600);
}

TEST(SettingsPictures, PostprocessingPane)
{
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::CustomScript);
    const QImage image = render(QStringLiteral("ZRPostprocessingPreferencesViewController"), QStringLiteral("settings-postprocessing.png"));
    EXPECT_GE(image.width(), 600);
}

TEST(SettingsPictures, PostprocessingPaneNewerForm)
{
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::CustomScript);
    ZREnginePreferences::addsFileToiTunesWhenDone.set(true);
    // The pane passed here takes the place of the default postprocessing pane, and the identifier
    // changes with it, because the default pane's identifier would match nothing in this window.
    const QImage image = render(QStringLiteral("PostprocessingSettingsPane"), QStringLiteral("settings-postprocessing-form.png"), new PostprocessingSettingsPane);
    EXPECT_GE(image.width(), 600);
}

TEST(SettingsPictures, GeneralPane)
{
    // The custom size limit mode is stored together with a 1920 by 1080 size and a throttle of
    // 2,500,000, so the controls that depend on these settings have values to show.
    ZREnginePreferences::qualitySelectionPreference.set(ZRQualitySelectionPreference::CustomSizeLimit);
    ZREnginePreferences::setCustomSizeLimit(QSize(1920, 1080));
    ZREnginePreferences::downloadThrottle.set(2'500'000);
    const QImage image = render(QStringLiteral("ZRGeneralPreferencesViewController"), QStringLiteral("settings-general.png"));
    EXPECT_GE(image.width(), 600);

    // The sound settings are a separate view and not a pane, so they are shown and grabbed on
    // their own. Saving relies on the render() call above having created the output folder.
    ZRGeneralPreferencesViewController::SoundSettingsView sounds;
    sounds.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&sounds));
    EXPECT_TRUE(sounds.grab().toImage().save(QStringLiteral(TROVIK_BINARY_DIR "/test-output/settings-general-sounds.png"), "PNG"));
}

TEST(SettingsPictures, ProxyServerPane)
{
    // Type, host and port are filled in first and stored with one setProxy call, so the pane is
    // built when the whole configuration is in place.
    ZRDownloadCenter::ProxyConfiguration proxy;
    proxy.type = ZRDownloadCenter::ProxyConfiguration::Type::SOCKS5;
    proxy.host = QStringLiteral("proxy.example.com");
    proxy.port = 1080;
    ZREnginePreferences::setProxy(proxy);
    const QImage image = render(QStringLiteral("ZRNetworkPreferencesViewController"), QStringLiteral("settings-proxy.png"));
    EXPECT_GE(image.width(), 600);
}

// A settings window holding only `pane`.
static void renderAlone(ZRPreferencePaneViewController* pane, const QString& fileName)
{
    // With a single pane there is no selectPane call, so the picture shows what the window opens
    // with. Nothing is created on disk here: the test-output folder must already exist, or the
    // save check fails.
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController({ { pane } });
    window->showWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(100);
    EXPECT_TRUE(window->grab().toImage().save(QStringLiteral(TROVIK_BINARY_DIR "/test-output/") + fileName, "PNG"));
    // The window pointer is not used after this call. Each test in this group ends by destroying
    // the shared controller, so the next one starts with its own set of panes.
    ZRPreferencePanesWindowController::destroySharedController();
}

TEST(SettingsPictures, AdvancedPane) { renderAlone(new ZRAdvancedPreferencesViewController, QStringLiteral("settings-advanced.png")); }

TEST(SettingsPictures, BrowserExtensionsPane)
{
    renderAlone(new ZRBrowserExtensionsController, QStringLiteral("settings-browser-extensions.png"));
}


TEST(SettingsPictures, SubtitlesAndAudioPane)
{
    ZREnginePreferences::downloadSubtitlesOnly.set(true);
    ZREnginePreferences::subtitleDownloadMode.set(ZRSubtitleDownloadMode::ByTitle);
    // The title lists are filled along with the by-title mode, so both lists have rows in the
    // picture. One title contains parentheses and a hyphen, and the rest are plain words.
    ZREnginePreferences::setAutomaticSubtitleSelectionTitles({ QStringLiteral("English"), QStringLiteral("English (auto-generated)"), QStringLiteral("Deutsch") });
    ZREnginePreferences::setAutomaticAudioSelectionTitles({ QStringLiteral("Original"), QStringLiteral("English") });
    const QImage image = render(QStringLiteral("ZRSubtitlesPreferencesViewController"), QStringLiteral("settings-subtitles.png"));
    EXPECT_GE(image.width(), 600);
}

TEST(SettingsPictures, AppearancePane)
{
    ZRApplicationPreferences::queueSorting.set(1);
    ZRApplicationPreferences::showIconInDockPreference.set(false);
    const QImage image = render(QStringLiteral("ZRAppearancePreferencesViewController"), QStringLiteral("settings-appearance.png"));
    EXPECT_GE(image.width(), 600);
}

TEST(SettingsPictures, ExperimentalPane)
{
    ZREnginePreferences::delayBetweenDownloads.set(12);
    ZREnginePreferences::enableSABR.set(true);
    // The window is built here because render() has a fixed set of panes that does not include the
    // experimental one. With two panes in the window, the wanted one has to be selected by its
    // identifier before the grab.
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController(
        { { new ZRAdvancedPreferencesViewController, new ZRExperimentalFeaturesViewController } });
    EXPECT_TRUE(window->selectPane(QStringLiteral("ZRExperimentalFeaturesViewController")));
    window->showWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(100);
    EXPECT_TRUE(window->grab().toImage().save(QStringLiteral(TROVIK_BINARY_DIR "/test-output/settings-experimental.png"), "PNG"));
    ZRPreferencePanesWindowController::destroySharedController();
}

TEST(SettingsPictures, SupportedSitesPane)
{
    // Marks the help as already shown before the pane is constructed, so that the state of this
    // flag in the picture does not depend on earlier runs.
    ZRApplicationPreferences::didShowSupportedSitesHelp.set(true);
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController(
        { { new ZRSupportedSitesViewController, new ZRAdvancedPreferencesViewController } });
    EXPECT_TRUE(window->selectPane(QStringLiteral("ZRSupportedSitesViewController")));
    window->showWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(100);
    EXPECT_TRUE(window->grab().toImage().save(QStringLiteral(TROVIK_BINARY_DIR "/test-output/settings-supported-sites.png"), "PNG"));
    ZRPreferencePanesWindowController::destroySharedController();
}

TEST(SettingsPictures, HistoryAndUpdatesPanes)
{
    // One window serves both pictures. The panes sit in two groups of one, and the controller is
    // destroyed only after the loop has saved both files.
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController(
        { { new ZRHistoryPreferencesViewController }, { new ZRUpdatesViewController } });
    window->showWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const auto& [identifier, file] : QList<std::pair<QString, QString>> {
             { QStringLiteral("ZRHistoryPreferencesViewController"), QStringLiteral("settings-history.png") },
             { QStringLiteral("ZRUpdatesViewController"), QStringLiteral("settings-updates.png") } }) {
        EXPECT_TRUE(window->selectPane(identifier));
        // The window is exposed once, before the loop, so each later pane switch needs its own
        // wait for the new content to be laid out and painted.
        QTest::qWait(100);
        EXPECT_TRUE(window->grab().toImage().save(QStringLiteral(TROVIK_BINARY_DIR "/test-output/") + file, "PNG"));
    }
    ZRPreferencePanesWindowController::destroySharedController();
}

TEST(SettingsPictures, SearchEnginesPane)
{
    ZRPreferencePanesWindowController* window = ZRPreferencePanesWindowController::createSharedController(
        { { new ZRSearchEnginesViewController, new ZRAdvancedPreferencesViewController } });
    // Selecting by identifier keeps the picture independent of which of the two panes the window
    // opens with.
    EXPECT_TRUE(window->selectPane(QStringLiteral("ZRSearchEnginesViewController")));
    window->showWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(100);
    EXPECT_TRUE(window->grab().toImage().save(QStringLiteral(TROVIK_BINARY_DIR "/test-output/settings-search-engines.png"), "PNG"));
    ZRPreferencePanesWindowController::destroySharedController();
}
