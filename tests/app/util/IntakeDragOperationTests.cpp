#include "app/IntakeRecordingEngine.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"

#include "LoopbackHttpServer.h"
#include "PlomtideUI/PTAppDelegate.h"
#include "PlomtideUI/PTPreferences.h"
#include "Updating/HVUpdateProvider.h"
#include "TrovikCore/queue/ZRStringURLs.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCoreUI/ZRMessageCenter.h"
#include "ui/util/ZRDragOperationProcessor.h"
#include "ui/warnings/SiteWarningView.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QUrl link(const char* text) { return QUrl(QString::fromUtf8(text)); }
QUrl fixture(const char* name) { return QUrl::fromLocalFile(testDataPath(QString::fromUtf8(name))); }

std::unique_ptr<QMimeData> pasteboard(const QList<QUrl>& urls, const std::optional<QString>& text = std::nullopt)
{
    auto data = std::make_unique<QMimeData>();
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (text)
        data->setText(*text);
    return data;
}

class IntakeDragOperation : public ::testing::Test {
protected:
    void SetUp() override
    {
        SiteWarningView::clearRequestedLinks();
        ZRMessageCenter::shared().setSeveralUpdatesBehind(false);
        ZRPreferences::shared().remove(PTPreferences::dropZoneDidProcessAnyContent.key());
    }

    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    ZRDragOperationProcessor processor;
};
} // namespace

TEST_F(IntakeDragOperation, ExtractsLinksFromEachKindOfContent)
{
    const QString text = QStringLiteral("see https://text.example.com/a and https://text.example.com/b");
    const struct {
        const char* label;
        QList<QUrl> urls;
        std::optional<QString> text;
        std::optional<QList<QUrl>> expected;
    } cases[] = {
        { "a link before text", { link("https://www.example.com/v") }, text, QList<QUrl> { link("https://www.example.com/v") } },
        { "a file before text", { fixture("links.txt") }, text,
            QList<QUrl> { link("https://www.example.com/watch?v=1"), link("https://www.example.com/watch?v=2") } },
        { "only the first of two files", { fixture("page.webloc"), fixture("links.txt") }, std::nullopt,
            QList<QUrl> { link("https://www.example.com/watch?v=42") } },
        { "text alone", {}, text, QList<QUrl> { link("https://text.example.com/a"), link("https://text.example.com/b") } },
        { "a local playlist is a link", { fixture("stream.m3u8") }, std::nullopt, QList<QUrl> { fixture("stream.m3u8") } },
        { "binary web location", { fixture("binary.webloc") }, std::nullopt, QList<QUrl> { link("https://www.example.com/watch?v=7") } },
        // Upper case is not a web-location file: its text is searched whole.
        { "X.WEBLOC read as text", { fixture("X.WEBLOC") }, std::nullopt,
            QList<QUrl> { link("https://notes.example.org/"), link("https://www.example.com/watch?v=42") } },
        { "web location without a string URL", { fixture("no-url.webloc") }, std::nullopt, std::nullopt },
        { "web location that is no dictionary", { fixture("array.webloc") }, std::nullopt, std::nullopt },
        { "a file that is not text", { fixture("blob.bin") }, std::nullopt, std::nullopt },
        { "a missing file", { fixture("missing.txt") }, text, std::nullopt },
        { "the same link twice", {}, QStringLiteral("https://a.example/1 https://a.example/1"),
            QList<QUrl> { link("https://a.example/1"), link("https://a.example/1") } },
        { "a bullet first: cut at the first http", {}, QStringLiteral("• www.before.example, then https://after.example/x"),
            QList<QUrl> { link("https://after.example/x") } },
        { "an ASCII start: searched whole", {}, QStringLiteral("- www.before.example, then https://after.example/x"),
            QList<QUrl> { link("https://www.before.example"), link("https://after.example/x") } },
        { "text without links", {}, QStringLiteral("nothing here"), std::nullopt },
        { "nothing at all", {}, std::nullopt, std::nullopt },
    };
    for (const auto& entry : cases) {
        const auto data = pasteboard(entry.urls, entry.text);
        EXPECT_EQ(processor.extractURLs(data.get()), entry.expected) << entry.label;
    }
    EXPECT_TRUE(engine.events.isEmpty());
}

TEST_F(IntakeDragOperation, UnreadableWebLocationFilesAreLogged)
{
    ZRLogCapture log;
    EXPECT_EQ(processor.extractURLs(pasteboard({ fixture("damaged.webloc") }).get()), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Can't process ") + fixture("damaged.webloc").toString() + QStringLiteral(" due to ")));
}

TEST_F(IntakeDragOperation, ADroppedImportFileIsQueuedDirectly)
{
    ZRMessageCenter::shared().setSeveralUpdatesBehind(true); // the gate does not apply to import files
    QTemporaryDir folder;
    const QString upper = folder.filePath(QStringLiteral("LINKS.CSV"));
    ASSERT_TRUE(QFile::copy(testDataPath(QStringLiteral("links.csv")), upper));

    EXPECT_FALSE(processor.handlePasteboardContent(pasteboard({ QUrl::fromLocalFile(upper) }, QStringLiteral("https://x.example/")).get()));
    ASSERT_EQ(engine.events, QStringList { QStringLiteral("addDownloaders") });
    const QList<ZRDownloader*> added = engine.addedBatches.constFirst();
    QStringList titles;
    for (const ZRDownloader* downloader : added)
        titles.append(downloader->metadata().title.value_or(QString()));
    // The page link has no download and is left out without a word.
    EXPECT_EQ(titles, (QStringList { "First video", "Empty path", "Relative folder", "Quoted, with \"comma\"" }));
    EXPECT_EQ(added.at(0)->customDestinationFolderURL(), QUrl::fromLocalFile(QStringLiteral("/tmp")));
    EXPECT_FALSE(added.at(2)->customDestinationFolderURL().has_value());

    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.asked().isEmpty());
    EXPECT_TRUE(SiteWarningView::requestedLinks().isEmpty());
    EXPECT_FALSE(PTPreferences::dropZoneDidProcessAnyContent.get());
}

TEST_F(IntakeDragOperation, ADamagedDroppedImportFileIsOnlyLogged)
{
    ZRLogCapture log;
    EXPECT_FALSE(processor.handlePasteboardContent(pasteboard({ fixture("damaged.csv") }).get()));
    EXPECT_TRUE(engine.events.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring ") + fixture("damaged.csv").toString() + QStringLiteral(" due to error: ")));
}

TEST_F(IntakeDragOperation, AnImportFileWithoutDownloadsStillReachesTheQueueEmpty)
{
    EXPECT_FALSE(processor.handlePasteboardContent(pasteboard({ fixture("all-unknown.csv") }).get()));
    ASSERT_EQ(engine.addedBatches.size(), 1);
    EXPECT_TRUE(engine.addedBatches.constFirst().isEmpty());
}

TEST_F(IntakeDragOperation, TheOutdatedBuildGateRefusesEveryList)
{
    ZRMessageCenter::shared().setSeveralUpdatesBehind(true);
    alerts.setDefaultResponse(ZRAlertSecondButtonReturn);
    for (const QList<QUrl>& links : { QList<QUrl> { link("https://www.example.com/v") }, QList<QUrl> {} }) {
        EXPECT_FALSE(processor.processURLs(links));
    }
    ASSERT_EQ(alerts.asked().size(), 2);
    const ZRAlert& alert = alerts.lastAlert();
    EXPECT_FALSE(alerts.asked().constLast().asSheet);
    EXPECT_EQ(alert.messageText, QStringLiteral("You are several updates behind - please, update Trovik first."));
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("from its webpage (") + ZRDragOperationProcessor::productWebPage() + QStringLiteral(").")));
    EXPECT_EQ(alert.buttons, (QStringList { "Update", "Cancel" }));

    QCoreApplication::processEvents();
    EXPECT_TRUE(engine.events.isEmpty());
    EXPECT_TRUE(SiteWarningView::requestedLinks().isEmpty());
    EXPECT_FALSE(PTPreferences::dropZoneDidProcessAnyContent.get());
}

TEST_F(IntakeDragOperation, AnEmptyListIsRefusedQuietly)
{
    EXPECT_FALSE(processor.processURLs({}));
    EXPECT_TRUE(alerts.asked().isEmpty());
    EXPECT_TRUE(engine.events.isEmpty());
    EXPECT_FALSE(PTPreferences::dropZoneDidProcessAnyContent.get());
}

TEST_F(IntakeDragOperation, AcceptedLinksSetTheDropZoneFlagOnDiskAndWarnAfterTheHandOff)
{
    const QList<QUrl> links { link("https://www.example.com/v"), link("https://www.example.com/v") };
    bool warnedBeforeHandOff = true;
    engine.onProcessLinks = [&] { warnedBeforeHandOff = !SiteWarningView::requestedLinks().isEmpty(); };

    EXPECT_TRUE(processor.handlePasteboardContent(pasteboard({}, QStringLiteral("https://www.example.com/v https://www.example.com/v")).get()));
    EXPECT_EQ(engine.processedLinks(), QList<QList<QUrl>> { links });
    EXPECT_FALSE(warnedBeforeHandOff);
    EXPECT_TRUE(SiteWarningView::requestedLinks().isEmpty()); // not yet: it starts after processURLs returned

    // Another reader of the settings file sees the flag at once.
    QSettings onDisk(ZRPreferences::shared().fileName(), QSettings::IniFormat);
    EXPECT_TRUE(onDisk.value(QStringLiteral("dropZoneDidProcessAnyContent")).toBool());

    QCoreApplication::processEvents();
    EXPECT_EQ(SiteWarningView::requestedLinks(), QList<QList<QUrl>> { links });
}

TEST_F(IntakeDragOperation, TheLogNamesTypesAndSizesButNeverThePastedText)
{
    ZRLogCapture log;
    EXPECT_FALSE(processor.handlePasteboardContent(pasteboard({}, QStringLiteral("my password is hunter2")).get()));
    EXPECT_TRUE(log.contains(QStringLiteral("Found nothing. text/plain")));
    EXPECT_TRUE(log.contains(QStringLiteral("\ttext/plain: 22 bytes")));

    EXPECT_TRUE(processor.handlePasteboardContent(pasteboard({}, QStringLiteral("hunter2 https://www.example.com/v")).get()));
    EXPECT_TRUE(log.contains(QStringLiteral("Found 1 URLs: [https://www.example.com/v]")));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2"))) << line.toStdString();
}

TEST_F(IntakeDragOperation, UpdateInTheOutdatedBuildAlertChecksForUpdates)
{
    ZRMessageCenter::shared().setSeveralUpdatesBehind(true);
    alerts.answer(ZRAlertFirstButtonReturn);
    QSignalSpy checked(&HVUpdateProvider::shared(), &HVUpdateProvider::updateCheckFinished);
    EXPECT_FALSE(processor.processURLs({ link("https://www.example.com/v") }));
    EXPECT_TRUE(checked.wait(5000));
    EXPECT_TRUE(engine.events.isEmpty());
}

TEST_F(IntakeDragOperation, PastedLinksAreLoggedWithoutTheirPassword)
{
    ZRLogCapture log;
    const QUrl withPassword = link("https://user:s3cret@www.example.com/v");
    ASSERT_TRUE(processor.handlePasteboardContent(pasteboard({}, QStringLiteral("see ") + withPassword.toString()).get()));
    ASSERT_FALSE(engine.processedLinks().isEmpty());
    EXPECT_EQ(engine.processedLinks().last(), QList<QUrl> { withPassword });
    EXPECT_TRUE(log.contains(QStringLiteral("www.example.com/v")));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")));
}

TEST_F(IntakeDragOperation, TheOutdatedBuildGateFollowsTheUpdateFeed)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    HVUpdateProvider& updates = HVUpdateProvider::shared();
    updates.setCurrentVersion(QVersionNumber(1, 0));
    PTAppDelegate delegate;
    struct Case {
        const char* label;
        std::optional<QByteArray> feed; // none: no feed configured
        bool gated;
    };
    const Case cases[] = {
        { "a feed that marks this build outdated", R"({"version": "3.0", "url": "https://www.example.com/get", "outdatedBelow": "2.0"})", true },
        { "a feed with a newer build only", R"({"version": "3.0", "url": "https://www.example.com/get"})", false },
        { "a feed whose mark this build meets", R"({"version": "3.0", "url": "https://www.example.com/get", "outdatedBelow": "1.0"})", false },
        { "no feed", std::nullopt, false },
    };
    for (const Case& c : cases) {
        if (c.feed) {
            server.serveBytes(QStringLiteral("/feed.json"), *c.feed, "application/json");
            HVUpdateProvider::feedURLPreference.set(server.url(QStringLiteral("/feed.json")).toString());
        } else {
            HVUpdateProvider::feedURLPreference.set(QString());
        }
        QSignalSpy checked(&updates, &HVUpdateProvider::updateCheckFinished);
        updates.checkForUpdates(false);
        ASSERT_TRUE(checked.wait(5000)) << c.label;

        const qsizetype alertsBefore = alerts.asked().size();
        engine.processCalls.clear();
        if (c.gated)
            alerts.answer(ZRAlertSecondButtonReturn);
        const bool took = processor.processURLs({ link("https://www.example.com/v") });
        EXPECT_EQ(!took, c.gated) << c.label;
        ASSERT_EQ(alerts.asked().size() - alertsBefore, c.gated ? 1 : 0) << c.label;
        if (c.gated) {
            EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("You are several updates behind - please, update Trovik first."));
        }
        EXPECT_EQ(engine.processedLinks().size(), c.gated ? 0 : 1) << c.label;
    }
    HVUpdateProvider::feedURLPreference.set(QString());
    updates.setCurrentVersion({});
}

namespace {
// Filler that is no link, longer than what is searched on the main thread.
QString longText(const QString& link)
{
    return QString(largeLinkSearchLength + 1, QLatin1Char('x')) + QStringLiteral(" &amp; ") + link;
}
} // namespace

TEST_F(IntakeDragOperation, LongContentIsSearchedInTheBackgroundAndKeepsItsPlaceInLine)
{
    QTemporaryDir folder;
    const QString bigFile = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(bigFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(longText(QStringLiteral("https://file.example/2")).toUtf8());
    file.close();

    ASSERT_TRUE(processor.handlePasteboardContent(pasteboard({}, longText(QStringLiteral("https://text.example/1"))).get()));
    ASSERT_TRUE(processor.handlePasteboardContent(pasteboard({ QUrl::fromLocalFile(bigFile) }).get()));
    // Short content behind them waits its turn rather than overtaking.
    ASSERT_TRUE(processor.handlePasteboardContent(pasteboard({}, QStringLiteral("https://short.example/3")).get()));
    EXPECT_TRUE(engine.events.isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.processedLinks().size() == 3; }, 10000));
    EXPECT_EQ(engine.processedLinks(), (QList<QList<QUrl>> { { link("https://text.example/1") }, { link("https://file.example/2") },
                                           { link("https://short.example/3") } }));

    // With nothing pending, short content goes straight through again.
    ASSERT_TRUE(processor.handlePasteboardContent(pasteboard({}, QStringLiteral("https://short.example/4")).get()));
    EXPECT_EQ(engine.processedLinks().size(), 4);
}

TEST_F(IntakeDragOperation, LongContentWithoutLinksIsLoggedWhenTheSearchEnds)
{
    ZRLogCapture log;
    const QString text(largeLinkSearchLength + 1, QLatin1Char('x'));
    ASSERT_TRUE(processor.handlePasteboardContent(pasteboard({}, text).get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("Found nothing. text/plain")); }, 10000));
    EXPECT_TRUE(log.contains(QStringLiteral("\ttext/plain: ") + QString::number(text.size()) + QStringLiteral(" bytes")));
    EXPECT_TRUE(engine.events.isEmpty());
}
