/*
 * Drives the browser extensions pane, the settings file behind its boxes and the guided Chromium
 * installation, with a recording workspace and scripted alerts standing where a browser or a
 * dialog would open. The base fixture removes the settings file and reloads before each test, so a
 * test begins from the defaults. The guided tests add a loopback server, a folder to install into
 * and a second folder that has to stay untouched. Their path runs from a click that starts the
 * download, through a wait, to a second click that asks for the folder and a choice that installs.
 */
#include "preferences/ExtensionArchiveFixtures.h"

#include "LoopbackHttpServer.h"
#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRMakerWebPages.h"
#include "ui/preferences/ChromeGuidedInstallationView.h"
#include "ui/preferences/ExtensionArchiveUnpacker.h"
#include "ui/preferences/SafariPreferences.h"
#include "ui/preferences/ZRBrowserExtensionsController.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Key = SafariPreferences::Keys;
using View = ZRBrowserInstaller::ChromeGuidedInstallationView;
using Step = View::Step;

// Parses the file on disk instead of asking SafariPreferences, so a test sees what was really
// written and not a value held in memory. A root that is no dictionary comes out as an empty map.
QVariantMap sharedFile()
{
    return ZRPropertyList::readFile(SafariPreferences::defaultsURL()).value.toMap();
}

class BrowserExtensions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file goes first and the reload second; in the other order the reload would pick up
        // what an earlier test had written.
        QFile::remove(SafariPreferences::defaultsURL());
        SafariPreferences::reload();
        workspace = RecordingWorkspace::install();
        alerts = &ScriptedAlertPresenter::install();
    }
    void TearDown() override
    {
        // The chooser is shared by the whole class View, and the one set in GuidedInstallation
        // captures its fixture. It has to be dropped before that fixture is destroyed.
        View::setFolderChooser({});
        SafariPreferences::reload();
    }
    RecordingWorkspace* workspace = nullptr;
    ScriptedAlertPresenter* alerts = nullptr;
};

// PATH and the system's applications folders stand empty, so the machine's own browsers do not count.
class NoSystemBrowsers {
public:
    // The old values are saved in the initialiser list, before the body overwrites them. The
    // change holds for the whole process, so an instance must live as long as the lookups it is
    // meant to affect.
    NoSystemBrowsers()
        : m_path(qgetenv("PATH"))
        , m_dataDirs(qgetenv("XDG_DATA_DIRS"))
    {
        qputenv("PATH", (TestEnvironment::current().root() + QStringLiteral("/no-bin")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (TestEnvironment::current().root() + QStringLiteral("/no-system")).toLocal8Bit());
    }
    ~NoSystemBrowsers()
    {
        qputenv("PATH", m_path);
        qputenv("XDG_DATA_DIRS", m_dataDirs);
    }

private:
    QByteArray m_path;
    QByteArray m_dataDirs;
};

// Lists files and folders alike, relative to the folder given: one file "a/b.js" gives "a" and
// "a/b.js". The result is sorted because the iterator promises no order and callers compare whole
// lists.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    // Hidden and System bring in dot files and broken links, so a stray one fails a test too.
    // Links are listed but not entered, as FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}
} // namespace

TEST_F(BrowserExtensions, AFreshInstallationShowsEveryBoxOffAndAClickWritesOnlyItsKey)
{
    ZRBrowserExtensionsController pane;
    pane.loadPreferences();
    for (QCheckBox* box : { pane._activateTrovikButton, pane._closeTabAfterSendingLinkButton, pane._passSiteCookiesToTrovikButton,
             pane._showPostprocessingContextualMenuOptionsButton })
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    // Loading and showing the defaults must not create the file; only a click may.
    EXPECT_FALSE(QFile::exists(SafariPreferences::defaultsURL()));

    // This box shows the opposite of its key: switching it on stores false for sending without
    // activation. Comparing the whole map also proves that no second key was written along with
    // it.
    pane._activateTrovikButton->click();
    EXPECT_EQ(sharedFile(), (QVariantMap { { QStringLiteral("ZRSafariSendLinksWithoutActivation"), false } }));
}

TEST_F(BrowserExtensions, EachBoxWritesItsKeyInItsSenseAndReadsBackAfterARelaunch)
{
    // Each row ties a box, through a pointer to member, to its key and to the value stored when
    // the box is on. The two rows with false are the keys worded as a negative.
    const struct {
        QCheckBox* ZRBrowserExtensionsController::*box;
        Key key;
        bool storedWhenOn;
    } cases[] = {
        { &ZRBrowserExtensionsController::_activateTrovikButton, Key::ZRSafariSendLinksWithoutActivation, false },
        { &ZRBrowserExtensionsController::_closeTabAfterSendingLinkButton, Key::CloseTabAfterSendingLink, true },
        { &ZRBrowserExtensionsController::_passSiteCookiesToTrovikButton, Key::ZRSafariPassCookiesToTrovik, true },
        { &ZRBrowserExtensionsController::_showPostprocessingContextualMenuOptionsButton,
            Key::ZRSafariHidePostprocessingContextualMenuOptions, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(SafariPreferences::rawValue(item.key).toStdString());
        // Every round starts without a file, otherwise the size check below would count keys from
        // the rounds before.
        QFile::remove(SafariPreferences::defaultsURL());
        SafariPreferences::reload();
        ZRBrowserExtensionsController pane;
        pane.loadPreferences();
        (pane.*item.box)->click();
        EXPECT_EQ(sharedFile().value(SafariPreferences::rawValue(item.key)), QVariant(item.storedWhenOn));
        EXPECT_EQ(sharedFile().size(), 1);

        // Reloading before the second pane is built makes its boxes depend on the file, as after a
        // new start of the program. For the first row, the click stored false, the new box reads
        // as on, and the next click stores true.
        SafariPreferences::reload();
        ZRBrowserExtensionsController relaunched;
        relaunched.loadPreferences();
        EXPECT_TRUE((relaunched.*item.box)->isChecked());
        (relaunched.*item.box)->click();
        SafariPreferences::reload();
        EXPECT_EQ(SafariPreferences::readValue(item.key), !item.storedWhenOn);
    }
}

TEST_F(BrowserExtensions, AValueOfAnotherTypeOrADamagedFileReadsAsTheDefault)
{
    // A string stands where a boolean belongs. Only that key falls back to its default; its
    // neighbour in the same file still reads as true.
    ASSERT_TRUE(ZRPropertyList::writeXMLFile(SafariPreferences::defaultsURL(),
        QVariantMap { { QStringLiteral("ZRSafariPassCookiesToTrovik"), QStringLiteral("yes") },
            { QStringLiteral("CloseTabAfterSendingLink"), true } }));
    SafariPreferences::reload();
    EXPECT_FALSE(SafariPreferences::readValue(Key::ZRSafariPassCookiesToTrovik));
    EXPECT_TRUE(SafariPreferences::readValue(Key::CloseTabAfterSendingLink));

    // Truncate replaces the valid file with an unfinished one. CloseTabAfterSendingLink was true a
    // moment ago, so reading false afterwards shows that the reload kept no old value.
    QFile damaged(SafariPreferences::defaultsURL());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("<plist><dict><key>CloseTab");
    damaged.close();
    SafariPreferences::reload();
    EXPECT_FALSE(SafariPreferences::readValue(Key::CloseTabAfterSendingLink));
    // The default of this key is true, which tells a return to the defaults apart from simply
    // answering false for everything.
    EXPECT_TRUE(SafariPreferences::readValue(Key::ZRSafariSendLinksWithoutActivation));
}

TEST_F(BrowserExtensions, FirefoxOpensTheAddOnPageInFirefoxWhenFoundElseInTheDefaultBrowser)
{
    // Has to stand before the first lookup, or a Firefox on the machine running the tests would be
    // found.
    NoSystemBrowsers noBrowsers;
    const ZRBrowserInstaller::Browser firefox = ZRBrowserInstaller::knownBrowsers().first();
    ASSERT_EQ(firefox.family, ZRBrowserInstaller::Family::Firefox);
    ZRBrowserInstaller(nullptr).installFirefoxExtension();
    ASSERT_EQ(workspace->openedUrls.size(), 1);
    EXPECT_EQ(workspace->openedUrls.first(), QUrl(ZRMakerWebPages::firefoxExtension.get()));
    EXPECT_FALSE(ZRBrowserInstaller::isInstalled(firefox));

    // The user's own applications folder is not among the places NoSystemBrowsers hides, so an
    // entry put here is still found.
    const QString applications = TestEnvironment::current().dataHome() + QStringLiteral("/applications");
    QDir().mkpath(applications);
    QFile entry(applications + QStringLiteral("/firefox-esr.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // Exec names a program that exists on the system, and the placeholder after it is not part of
    // the application path expected below.
    entry.write("[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=/bin/sh %u\n");
    entry.close();
    ZRBrowserInstaller(nullptr).installFirefoxExtension();
    // Still one, from the first call: the second call went to the application and did not open the
    // page in the default browser as well.
    EXPECT_EQ(workspace->openedUrls.size(), 1);
    ASSERT_EQ(workspace->openedWithApplication.size(), 1);
    EXPECT_EQ(workspace->openedWithApplication.first().second, QStringLiteral("/bin/sh"));
    EXPECT_TRUE(ZRBrowserInstaller::isInstalled(firefox));
    // SetUp does not clear the applications folder, so an entry left here would make Firefox count
    // as installed in later tests.
    QFile::remove(entry.fileName());
}

TEST_F(BrowserExtensions, ABrowserCountsAsFoundByItsProfileFolder)
{
    NoSystemBrowsers noBrowsers;
    // Taken by its position in knownBrowsers(), so reordering that list means changing this index,
    // and likewise the one in GuidedInstallation.
    const ZRBrowserInstaller::Browser brave = ZRBrowserInstaller::knownBrowsers().at(3);
    EXPECT_FALSE(ZRBrowserInstaller::isInstalled(brave));
    const QString profile = TestEnvironment::current().configHome() + QStringLiteral("/BraveSoftware/Brave-Browser");
    QDir().mkpath(profile);
    EXPECT_TRUE(ZRBrowserInstaller::isInstalled(brave));
    // Removes the parent as well, since mkpath created both levels and no fixture cleans the
    // configuration folder.
    QDir(TestEnvironment::current().configHome() + QStringLiteral("/BraveSoftware")).removeRecursively();
}

TEST_F(BrowserExtensions, EveryChromiumFamilyButtonOpensANewGuidedInstallationInItsFirstStep)
{
    ZRBrowserExtensionsController pane;
    pane.show();
    const QList<ZRBrowserInstaller::Browser> browsers = ZRBrowserInstaller::knownBrowsers();
    // Buttons and browsers share one order; the loop relies on this when it uses the same index
    // for both.
    ASSERT_EQ(pane.installButtons().size(), browsers.size());
    using Sheet = ZRBrowserInstaller::ChromeGuidedInstallationViewController;
    int chromiumFamily = 0;
    for (int i = 0; i < browsers.size(); ++i) {
        if (browsers[i].family != ZRBrowserInstaller::Family::Chromium)
            continue;
        ++chromiumFamily;
        pane.installButtons()[i]->click();
        // Finds the sheet just opened, because the round before deleted its own. With older sheets
        // still below the pane, this could return one of those.
        Sheet* first = pane.findChild<Sheet*>();
        ASSERT_NE(first, nullptr);
        first->rootView()->mainButton()->setEnabled(false); // marks the first sheet
        pane.installButtons()[i]->click();
        const QList<Sheet*> sheets = pane.findChildren<Sheet*>();
        ASSERT_EQ(sheets.size(), 2) << browsers[i].name.toStdString();
        for (Sheet* sheet : sheets) {
            EXPECT_EQ(sheet->rootView()->step(), Step::initial);
            // A sheet that was reused or reset would not leave one disabled and one enabled
            // button, so the marker separates the two.
            EXPECT_EQ(sheet->rootView()->mainButton()->isEnabled(), sheet != first) << "each click opens a sheet of its own";
        }
        qDeleteAll(sheets);
    }
    // Without this count the test would also pass if the loop had skipped every browser.
    EXPECT_EQ(chromiumFamily, 6);
}

TEST(ExtensionArchiveUnpacker, APathCountsAsContainedOnlyWhenRelativeAndFreeOfDots)
{
    // The rule looks at the form of the path, not at where it would end up. "a/./b" stays inside
    // and is still refused, as are empty parts and backslashes, while "a..b/c" passes because its
    // dots are only part of a name. "a/../../x" goes down one level and up two, which ends above
    // the start.
    const struct {
        const char* path;
        bool contained;
    } cases[] = {
        { "a/b.js", true }, { "a", true }, { "a..b/c", true }, { "", false }, { "/etc/passwd", false }, { "../x", false },
        { "a/../../x", false }, { "a/./b", false }, { "a//b", false }, { "a\\..\\b", false },
    };
    for (const auto& item : cases)
        EXPECT_EQ(ExtensionArchiveUnpacker::isContainedPath(QString::fromLatin1(item.path)), item.contained) << item.path;
}

namespace {
// Adds to the base fixture an open sheet for one browser, a server that plays the download site,
// and the folder "outside" with a single file whose survival shows that nothing strayed.
class GuidedInstallation : public BrowserExtensions {
protected:
    void SetUp() override
    {
        BrowserExtensions::SetUp();
        // The server must be listening before its address is written into the setting on the next
        // line.
        ASSERT_TRUE(server.listen());
        ZRMakerWebPages::chromeExtensionArchive.set(server.url(QStringLiteral("/trovik-chrome.zip")).toString());
        // Replaces the folder dialog, so a click on the select button returns at once with the
        // chosen folder.
        View::setFolderChooser([this](QWidget*) { return chosen.path(); });
        browser = ZRBrowserInstaller::knownBrowsers().at(2);
        sheet = std::make_unique<ZRBrowserInstaller::ChromeGuidedInstallationViewController>(browser);
        sheet->show();
        QFile sentinel(outside.filePath(QStringLiteral("keep.txt")));
        ASSERT_TRUE(sentinel.open(QIODevice::WriteOnly));
        sentinel.write("mine");
    }

    View* view() const { return sheet->rootView(); }
    // An ASSERT leaves only this function, not the calling test. The step is compared right after
    // the click because it must change without waiting for the event loop.
    void startDownload()
    {
        ASSERT_EQ(view()->step(), Step::initial);
        view()->mainButton()->click();
        EXPECT_EQ(view()->step(), Step::downloading);
    }
    // Runs the event loop until the download is over, whether it succeeded or was refused, so
    // callers still check the step and the alerts. Gives false if 15 seconds pass first.
    bool waitForDownload() { return QTest::qWaitFor([this] { return !view()->isDownloading(); }, 15'000); }
    // Nothing was written outside the chosen folder, and nothing is left in the working folder.
    void expectNothingLeftOutside()
    {
        EXPECT_EQ(filesBelow(outside.path()), QStringList { QStringLiteral("keep.txt") });
        EXPECT_TRUE(filesBelow(view()->temporaryURL()).isEmpty()) << filesBelow(view()->temporaryURL()).join(u' ').toStdString();
    }

    LoopbackHttpServer server;
    QTemporaryDir chosen;
    QTemporaryDir outside;
    ZRBrowserInstaller::Browser browser;
    // Declared last and therefore destroyed first, while the server and the folders it works with
    // still exist.
    std::unique_ptr<ZRBrowserInstaller::ChromeGuidedInstallationViewController> sheet;
};
} // namespace

TEST_F(GuidedInstallation, AGoodArchiveEndsInTheChosenFolderAndIsRevealed)
{
    server.serveBytes(QStringLiteral("/trovik-chrome.zip"), goodExtensionArchive(), "application/zip");
    // An earlier installation with a subfolder "old". The exact listing further down has no "old",
    // so the folder must be replaced and not merged.
    QDir().mkpath(chosen.filePath(QStringLiteral("Trovik Extension/old")));
    startDownload();
    EXPECT_FALSE(view()->mainButton()->isEnabled());
    ASSERT_TRUE(waitForDownload());
    EXPECT_TRUE(alerts->asked().isEmpty());
    // The finished download does not move on by itself; it only enables the main button, and the
    // next click changes the step.
    EXPECT_EQ(view()->step(), Step::downloading);
    ASSERT_TRUE(view()->mainButton()->isEnabled());

    view()->mainButton()->click();
    EXPECT_EQ(view()->step(), Step::installing);
    EXPECT_FALSE(view()->mainButton()->isEnabled());
    // Asks the chooser set in SetUp and installs straight away, so the last step is reached within
    // the click.
    view()->selectFolderButton()->click();
    EXPECT_EQ(view()->step(), Step::postinstall);
    EXPECT_EQ(filesBelow(chosen.path()), (QStringList { QStringLiteral("Trovik Extension"), QStringLiteral("Trovik Extension/manifest.json"),
                                             QStringLiteral("Trovik Extension/scripts"),
                                             QStringLiteral("Trovik Extension/scripts/background.js") }));
    EXPECT_FALSE(QFileInfo(chosen.filePath(QStringLiteral("Trovik Extension/scripts/background.js"))).isExecutable())
        << "nothing downloaded is made runnable";
    EXPECT_EQ(workspace->revealedPaths, QStringList { chosen.filePath(QStringLiteral("Trovik Extension")) });
    EXPECT_FALSE(view()->cancelButton()->isVisible());
    EXPECT_EQ(view()->mainButton()->text(), QStringLiteral("Done"));
    expectNothingLeftOutside();
}

TEST_F(GuidedInstallation, AReplacedLinkInTheChosenFolderIsRemovedWithoutTouchingWhereItPointed)
{
    server.serveBytes(QStringLiteral("/trovik-chrome.zip"), goodExtensionArchive(), "application/zip");
    // The name the installation wants is taken by a link to the outside folder. Deleting through
    // the link would remove keep.txt, which the final check would notice.
    ASSERT_TRUE(QFile::link(outside.path(), chosen.filePath(QStringLiteral("Trovik Extension"))));
    startDownload();
    ASSERT_TRUE(waitForDownload());
    view()->mainButton()->click();
    view()->selectFolderButton()->click();
    EXPECT_EQ(view()->step(), Step::postinstall);
    EXPECT_FALSE(QFileInfo(chosen.filePath(QStringLiteral("Trovik Extension"))).isSymLink());
    expectNothingLeftOutside();
}

TEST_F(GuidedInstallation, ARefusedDownloadOrArchiveGoesBackToTheFirstStepWithItsAlertAndLeavesNothing)
{
    const QByteArray good = goodExtensionArchive();
    // A zip keeps its directory at the end, so half an archive cannot be opened. The dot-dot entry
    // goes up twice from one folder and would land one level above the place of unpacking. The
    // oversized body is exactly one byte over the limit.
    const struct {
        const char* name;
        QByteArray body;
        int status;
        const char* message;
    } cases[] = {
        { "truncated", good.left(good.size() / 2), 200, "Failed to unzip downloaded zip file." },
        { "dot-dot entry",
            zipArchive({ fileEntry(QStringLiteral("Trovik - manifest v3/manifest.json"), "{}"),
                fileEntry(QStringLiteral("Trovik - manifest v3/../../escaped.txt"), "out") }),
            200, "Failed to unzip downloaded zip file." },
        { "link outside",
            zipArchive({ fileEntry(QStringLiteral("Trovik - manifest v3/manifest.json"), "{}"),
                linkEntry(QStringLiteral("Trovik - manifest v3/out"), outside.path()) }),
            200, "Failed to unzip downloaded zip file." },
        { "absolute path", zipArchive({ fileEntry(outside.filePath(QStringLiteral("abs.txt")), "out") }), 200, "Failed to unzip downloaded zip file." },
        { "no extension folder", zipArchive({ fileEntry(QStringLiteral("other/manifest.json"), "{}") }), 200,
            "The downloaded archive does not hold the extension's folder." },
        { "oversized", QByteArray(ChromeExtensionDownload::maxArchiveBytes + 1, 'z'), 200, "The extension's archive is larger than expected." },
        { "not found", "missing", 404, "Network error occurred." },
    };
    // All rounds use the same sheet, so the check at the start of startDownload also proves that a
    // refusal leaves it ready for another try.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        LoopbackHttpServer::Route route;
        route.body = item.body;
        route.status = item.status;
        server.setRoute(QStringLiteral("/trovik-chrome.zip"), route);
        startDownload();
        ASSERT_TRUE(waitForDownload());
        EXPECT_EQ(view()->step(), Step::initial);
        ASSERT_FALSE(alerts->asked().isEmpty());
        // The list of alerts grows from round to round, so the newest one is compared.
        EXPECT_EQ(alerts->lastAlert().messageText, QString::fromLatin1(item.message));
        EXPECT_FALSE(QFile::exists(chosen.filePath(QStringLiteral("Trovik Extension"))));
        expectNothingLeftOutside();
    }
}

TEST_F(GuidedInstallation, CancelDuringTheDownloadStopsItClosesTheSheetAndLeavesNothing)
{
    LoopbackHttpServer::Route slow;
    // 2 MiB at 200 KiB a second take about ten seconds, which leaves the transfer well under way
    // when Cancel is clicked.
    slow.body = QByteArray(2 * 1024 * 1024, 'z');
    slow.bytesPerSecond = 200 * 1024;
    server.setRoute(QStringLiteral("/trovik-chrome.zip"), slow);
    startDownload();
    // Waits until part of the archive is on disk; cancelling earlier would leave nothing to clean
    // up and prove little.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFileInfo(view()->temporaryURL() + QStringLiteral("/trovik-chrome.zip")).size() > 0; }, 10'000));
    EXPECT_TRUE(view()->cancelButton()->isEnabled());
    view()->cancelButton()->click();
    EXPECT_FALSE(view()->isDownloading());
    EXPECT_FALSE(sheet->isVisible());
    // Gives late events of the stopped transfer time to arrive, since an alert raised by one of
    // them would appear only now.
    QTest::qWait(200);
    EXPECT_TRUE(alerts->asked().isEmpty());
    expectNothingLeftOutside();
}

TEST_F(GuidedInstallation, OnlyASecureAddressWithOneFileNameIsFetched)
{
    // The first two rows fail on the scheme, although the plain loopback address of the other
    // tests is accepted. The last two have a permitted host, but one ends in a slash and so has no
    // file name, and the other ends in "..", which names a folder.
    const struct {
        QString address;
        const char* message;
    } cases[] = {
        { QStringLiteral("http://example.com/trovik-chrome.zip"), "The extension's address is not a secure web address." },
        { QStringLiteral("file:///etc/passwd"), "The extension's address is not a secure web address." },
        { server.url(QStringLiteral("/folder/")).toString(), "The extension's archive has no usable file name." },
        { server.url(QStringLiteral("/folder/..")).toString(), "The extension's archive has no usable file name." },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.address.toStdString());
        // The sheet already exists, so this works only because the address is read when the
        // download starts.
        ZRMakerWebPages::chromeExtensionArchive.set(item.address);
        startDownload();
        ASSERT_TRUE(waitForDownload());
        ASSERT_FALSE(alerts->asked().isEmpty());
        EXPECT_EQ(alerts->lastAlert().messageText, QString::fromLatin1(item.message));
        EXPECT_EQ(view()->step(), Step::initial);
    }
    // The refusal comes before any connection: even the rows that point at this server never
    // reached it.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GuidedInstallation, ManualInstallationOpensTheArticleAndEscapeWorksAsCancel)
{
    view()->manualInstallationButton()->click();
    EXPECT_EQ(workspace->openedUrls, QList<QUrl> { QUrl(ZRMakerWebPages::chromeManualInstallation.get()) });
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(GuidedInstallation, RendersEachStepToAPicture)
{
    server.serveBytes(QStringLiteral("/trovik-chrome.zip"), goodExtensionArchive(), "application/zip");
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    // Lets the sheet repaint for 50 ms and then saves it. The pictures are for looking at; only a
    // minimum width and a successful save are checked, not the contents.
    const auto save = [&](const char* name) {
        QTest::qWait(50);
        const QImage image = sheet->grab().toImage();
        EXPECT_GE(image.width(), 600);
        EXPECT_TRUE(image.save(folder + QStringLiteral("/extension-installation-%1.png").arg(QLatin1String(name)), "PNG"));
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    save("0-initial");
    startDownload();
    save("1-downloading");
    ASSERT_TRUE(waitForDownload());
    save("1-downloaded");
    view()->mainButton()->click();
    save("2-folder");
    view()->selectFolderButton()->click();
    save("3-instructions");
}
