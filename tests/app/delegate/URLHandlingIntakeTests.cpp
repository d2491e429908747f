#include "app/DelegateTest.h"
#include "app/IntakeRecordingEngine.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
class URLHandling : public DelegateTest {
protected:
    void SetUp() override
    {
        DelegateTest::SetUp();
        RecordingWorkspace::install();
        engine = &IntakeRecordingEngine::install();
        guidedExtraction = &ScriptedGuidedExtraction::install();
        makeDelegate();
    }

    static void spin(int milliseconds)
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }

    static QUrl writeFile(const QString& name, const QByteArray& contents)
    {
        const QString path = TestEnvironment::current().root() + QStringLiteral("/files/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return QUrl::fromLocalFile(path);
    }

    QList<QUrl> processedLinks() const
    {
        QList<QUrl> all;
        for (const QList<QUrl>& batch : engine->processedLinks())
            all.append(batch);
        return all;
    }

    IntakeRecordingEngine* engine = nullptr;
    ScriptedGuidedExtraction* guidedExtraction = nullptr;
};
} // namespace

TEST_F(URLHandling, ApplicationSchemeOpensOnlyWebLinksInGuidedExtraction)
{
    struct Case {
        const char* url;
        const char* openedInGuidedExtraction; // null: not opened
        bool toIntake;
    };
    const Case cases[] = {
        { "trovik://open?action=open_in_uge&url=https%3A%2F%2Fvideo.example.com%2Fv%3Fid%3D1", "https://video.example.com/v?id=1", false },
        { "trovik:open?url=http%3A%2F%2Fexample.com%2Fpage&action=open_in_uge", "http://example.com/page", false },
        // Not web links: refused, and they go nowhere else either.
        { "trovik://open?action=open_in_uge&url=javascript%3Aalert(1)", nullptr, false },
        { "trovik://open?action=open_in_uge&url=file%3A%2F%2F%2Fetc%2Fpasswd", nullptr, false },
        // Not a request for guided extraction: an ordinary link.
        { "trovik://open?action=download&url=https%3A%2F%2Fexample.com%2Fv", nullptr, true },
        { "trovik://open?action=open_in_uge", nullptr, true },
        { "trovik://open?action=open_in_uge&url=", nullptr, true },
        { "trovik://open", nullptr, true },
        { "https://example.com/watch?v=1", nullptr, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        engine->processCalls.clear();
        guidedExtraction = &ScriptedGuidedExtraction::install();
        ZRLogCapture log;
        const QUrl url(QString::fromLatin1(c.url));
        delegate->handlerShouldProcessURL(url);

        EXPECT_TRUE(log.contains(QStringLiteral("Processing URL ") + url.toString()));
        EXPECT_EQ(guidedExtraction->currentURL(), c.openedInGuidedExtraction ? QUrl(QString::fromLatin1(c.openedInGuidedExtraction)) : QUrl());
        EXPECT_EQ(processedLinks(), c.toIntake ? QList<QUrl> { url } : QList<QUrl> {});
        if (!c.openedInGuidedExtraction && !c.toIntake) {
            EXPECT_TRUE(log.contains(QStringLiteral("Refusing to open")));
        }
    }
}

TEST_F(URLHandling, EngineRequestsReachGuidedExtractionOnlyForWebLinks)
{
    delegate->linkFilterWindowControllerOpenLinkInUserGuidedExtraction(QUrl(QStringLiteral("data:text/html,<b>x</b>")));
    EXPECT_EQ(guidedExtraction->currentURL(), QUrl());
    delegate->linkFilterWindowControllerOpenLinkInUserGuidedExtraction(QUrl(QStringLiteral("https://example.com/embed")));
    EXPECT_EQ(guidedExtraction->currentURL(), QUrl(QStringLiteral("https://example.com/embed")));
}

TEST_F(URLHandling, SupportSchemeOpensTheSupportDialogASecondLater)
{
    delegate->handlerShouldProcessURL(QUrl(QStringLiteral("trovik-support://report?url=https%3A%2F%2Fexample.com")));
    QWidget* dialog = PTSupportDialogWindowController::shared().window();
    EXPECT_FALSE(dialog && dialog->isVisible());
    spin(1300);
    dialog = PTSupportDialogWindowController::shared().window();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(processedLinks().isEmpty());
}

TEST_F(URLHandling, HelpLinksGoToTheHelpBookNotToTheQueue)
{
    delegate->handlerShouldProcessURL(QUrl(QStringLiteral("help:import.html")));
    EXPECT_TRUE(processedLinks().isEmpty());
}

TEST_F(URLHandling, ImportFilesAreQueuedInFileOrderAQuarterSecondLater)
{
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/saved");
    QDir().mkpath(folder);
    const QUrl file = writeFile(QStringLiteral("LINKS.CSV"),
        "url,title,path\n"
        "http://127.0.0.1:9/first.mp4,First,\n"
        "https://www.example.com/page,Unknown page,\n"
        "http://127.0.0.1:9/second.mp4,Second," + folder.toUtf8() + "\n");

    delegate->handlerShouldProcessURL(file);
    EXPECT_TRUE(engine->addedBatches.isEmpty());
    spin(450);
    ASSERT_EQ(engine->addedBatches.size(), 1);
    const QList<ZRDownloader*> batch = engine->addedBatches.constFirst();
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch[0]->url(), QUrl(QStringLiteral("http://127.0.0.1:9/first.mp4")));
    EXPECT_EQ(batch[0]->metadata().title, QStringLiteral("First"));
    EXPECT_TRUE(batch[0]->metadata().hasCustomTitle);
    EXPECT_FALSE(batch[0]->customDestinationFolderURL().has_value());
    EXPECT_EQ(batch[1]->metadata().title, QStringLiteral("Second"));
    EXPECT_EQ(batch[1]->customDestinationFolderURL(), QUrl::fromLocalFile(folder));
    EXPECT_TRUE(processedLinks().isEmpty());
}

TEST_F(URLHandling, AnUnreadableImportFileIsOnlyLogged)
{
    const QUrl file = QUrl::fromLocalFile(TestEnvironment::current().root() + QStringLiteral("/absent.xml"));
    ZRLogCapture log;
    delegate->handlerShouldProcessURL(file);
    spin(450);
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring ") + file.toString() + QStringLiteral(" due to error: ")));
    EXPECT_TRUE(engine->addedBatches.isEmpty());
    EXPECT_TRUE(processedLinks().isEmpty());
}

TEST_F(URLHandling, OtherFilesGoToLinkIntake)
{
    const QUrl file = writeFile(QStringLiteral("links.txt"), "https://example.com/a\n");
    delegate->handlerShouldProcessURL(file);
    EXPECT_EQ(processedLinks(), QList<QUrl> { file });
}

TEST_F(URLHandling, AnIntegrationFileFirstIsImportedAndTheRestIgnored)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    CustomIntegration written;
    written.setName(QStringLiteral("Opened Site"));
    const QUrl integration = writeFile(QStringLiteral("site.tkci"), *ZRPropertyList::xmlData(written.dictionaryRepresentation()));
    ZRLogCapture log;
    delegate->openURLs({ integration, QUrl(QStringLiteral("https://example.com/a")) });

    EXPECT_TRUE(log.contains(QStringLiteral("Importing integration from ") + integration.toString()));
    ZRPreferencePanesWindowController* settings = ZRPreferencePanesWindowController::shared();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    ASSERT_TRUE(settings->currentPane());
    EXPECT_EQ(settings->currentPane()->paneIdentifier(), QStringLiteral("com.maroveld.preferences.custom.integration"));
    EXPECT_TRUE(processedLinks().isEmpty());
    CustomIntegration* imported = CustomIntegrationRegistry::shared().integration(written.identifier());
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->name(), QStringLiteral("Opened Site"));
    EXPECT_TRUE(alerts.asked().isEmpty());
    CustomIntegrationRegistry::shared().removeIntegration(imported);

    // A file that is no integration is answered with the alert and adds nothing.
    const qsizetype before = CustomIntegrationRegistry::shared().availableIntegrations().size();
    delegate->openURLs({ writeFile(QStringLiteral("broken.tkci"), "<plist/>") });
    EXPECT_EQ(alerts.askedMessages(), QStringList { QStringLiteral("Could not import integration.") });
    EXPECT_EQ(CustomIntegrationRegistry::shared().availableIntegrations().size(), before);
}

TEST_F(URLHandling, AnIntegrationFileLaterInTheListIsAnOrdinaryLink)
{
    const QUrl integration = writeFile(QStringLiteral("site.tkci"), "<plist/>");
    const QUrl capitalised = writeFile(QStringLiteral("other.TKCI"), "<plist/>");
    const QUrl link(QStringLiteral("https://example.com/a"));
    ZRLogCapture log;
    delegate->openURLs({ link, integration });
    delegate->openURLs({ capitalised });
    EXPECT_EQ(processedLinks(), QList<QUrl>({ link, integration, capitalised }));
    EXPECT_FALSE(log.contains(QStringLiteral("Importing integration")));
}

TEST_F(URLHandling, OpeningFilesKeepsATrayOnlyApplicationInTheTray)
{
    ZRApplicationPreferences::setShowIconInDock(false);
    delegate->openURLs({ QUrl(QStringLiteral("https://example.com/a")) });
    EXPECT_EQ(delegate->activationPolicy(), ZRAppDelegate::ActivationPolicy::Accessory);
}

TEST_F(URLHandling, ArgumentsOfALaterLaunchAreLinksFilesAndServiceText)
{
    const QString workingDirectory = TestEnvironment::current().root() + QStringLiteral("/files");
    writeFile(QStringLiteral("links.txt"), "https://example.com/a\n");
    delegate->openArguments({ QStringLiteral("--debug-intro"), QStringLiteral("https://example.com/v"), QStringLiteral("links.txt") },
        workingDirectory);
    EXPECT_EQ(processedLinks(),
        QList<QUrl>({ QUrl(QStringLiteral("https://example.com/v")), QUrl::fromLocalFile(workingDirectory + QStringLiteral("/links.txt")) }));

    engine->processCalls.clear();
    delegate->openArguments({ QStringLiteral("--service-text"), QStringLiteral("see https://example.com/one and https://example.com/two.") },
        workingDirectory);
    EXPECT_EQ(processedLinks(), QList<QUrl>({ QUrl(QStringLiteral("https://example.com/one")), QUrl(QStringLiteral("https://example.com/two")) }));
}

TEST_F(URLHandling, APasswordInALinkIsQueuedButNeverLogged)
{
    ZRLogCapture log;
    const QUrl link(QStringLiteral("https://user:s3cret@127.0.0.1/video.mp4"));
    delegate->openArguments({ link.toString() }, QDir::currentPath());
    ASSERT_FALSE(engine->processedLinks().isEmpty());
    EXPECT_EQ(engine->processedLinks().first(), QList<QUrl> { link }) << "the engine still gets the whole link";
    EXPECT_TRUE(log.contains(QStringLiteral("127.0.0.1/video.mp4")));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")));
}
