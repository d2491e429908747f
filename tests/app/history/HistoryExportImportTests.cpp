/*
 * Exports the download history to XML and imports it back, checking the records, the progress
 * reports, the log lines and the alerts along the way. Tests fill the shared store, run an
 * operation on a file in a scratch folder and compare the store or the file afterwards. The
 * operations work through signals, so a helper starts one and waits in the event loop for its
 * finish. The last test takes the same path through the history window, with the file panel and
 * the alerts answered by the test.
 */
#include "history/HistoryTestSupport.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"

#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRXMLNode.h"
#include "ui/history/ZRHistoryListModel.h"
#include "ui/history/ZRHistoryOperations.h"
#include "ui/history/ZRHistoryWindowController.h"
#include "ui/import/ImportFromFileParser.h"
#include "ui/import/ImportFromFileViewController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A snapshot of what an operation tells about itself at one report. The default comparison lets a
// test check a whole sequence of reports at once.
struct Report {
    QString actionName;
    int step;
    int steps;
    bool operator==(const Report&) const = default;
};

class HistoryExportImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts = &ScriptedAlertPresenter::install();
        // The store is shared and outlives the test, so it is emptied both before and after.
        store().removeAllRecords();
        folder = TestEnvironment::current().root() + QStringLiteral("/history-files");
        // Files from an earlier run are removed too, because some tests check which files exist or
        // count them.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    void TearDown() override { store().removeAllRecords(); }
    static ZRCompletedDownloadsController& store() { return ZRCompletedDownloadsController::shared(); }
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(folder + QLatin1Char('/') + name); }

    // Runs the operation to its end and returns every progress report it made.
    static QList<Report> run(ZRHistoryOperation& operation, const std::function<void()>& onFirstReport = {})
    {
        QList<Report> reports;
        // The lambda writes to locals of this call, so an operation is meant to go through run()
        // once and to report nothing after it has finished.
        QObject::connect(&operation, &ZRProgressableOperation::progressableOperationDidUpdateProgress, [&] {
            reports.append({ operation.currentActionName(), operation.currentStep(), operation.numberOfSteps() });
            if (reports.size() == 1 && onFirstReport)
                onFirstReport();
        });
        // The spy exists before start(), and wait() looks for a signal that arrives while it is
        // waiting. An operation must therefore finish from the event loop, after start() has
        // returned, and must signal its finish when it fails or is cancelled as well.
        QSignalSpy finished(&operation, &ZRProgressableOperation::progressableOperationDidFinish);
        operation.start();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(finished.wait(20000));
        return reports;
    }
    void addRecords(int count, const QString& prefix = QStringLiteral("record"))
    {
        for (int i = 0; i < count; ++i) {
            // Dates run from 1000 seconds ago for record 0 towards the present, so a higher number
            // is a newer record: record 3 lies 997 seconds back. The number is in the address too,
            // which keeps the links distinct within one prefix.
            ZRCompletedDownloadRecord record = historyRecord(QStringLiteral("%1 %2").arg(prefix).arg(i),
                QStringLiteral("https://127.0.0.1/%1/%2").arg(prefix).arg(i), 1000 - i);
            record.width = 640;
            record.height = 360;
            store().addRecord(record);
        }
    }
    // Turns records into lines of link, title and date in milliseconds. Sorting them makes the
    // comparison independent of the store's order, while a date that lost its milliseconds in the
    // file would still be seen. Images are not part of it and need a check of their own.
    static QStringList summary(const QList<ZRCompletedDownloadRecord>& records)
    {
        QStringList lines;
        for (const ZRCompletedDownloadRecord& record : records)
            lines.append(record.url.toString() + QLatin1Char('|') + record.title + QLatin1Char('|')
                + QString::number(record.dateCompleted.toMSecsSinceEpoch()));
        lines.sort();
        return lines;
    }
    void writeFile(const QString& name, const QByteArray& contents) const
    {
        // Opening for writing alone truncates, so an existing file of that name is replaced.
        QFile out(file(name).toLocalFile());
        out.open(QIODevice::WriteOnly);
        out.write(contents);
    }

    ScriptedAlertPresenter* alerts = nullptr;
    QString folder;
};
} // namespace

TEST_F(HistoryExportImport, AnEmptyHistoryExportsAWellFormedEmptyRoot)
{
    ZRHistoryExportOperation exporter(file(QStringLiteral("empty.xml")), false, store());
    run(exporter);
    QString error;
    const std::optional<ZRXMLNode> document = ZRXMLNode::parseFile(file(QStringLiteral("empty.xml")).toLocalFile(), &error);
    ASSERT_TRUE(document) << error.toStdString();
    // The parsed document is a node above the root element, so one child here means one root. It
    // must hold before first() is called.
    ASSERT_EQ(document->children().size(), 1);
    EXPECT_EQ(document->children().first().name(), QStringLiteral("downloads"));
    EXPECT_TRUE(document->children().first().children().isEmpty());
}

TEST_F(HistoryExportImport, ExportClearImportGivesBackTheSameLinksTitlesAndDates)
{
    addRecords(23);
    // The accent and the ampersand need encoding in the address and in the XML, so a wrong or
    // doubled conversion on either way would change the link or the title.
    ZRCompletedDownloadRecord withImage = historyRecord(QStringLiteral("Café"), QStringLiteral("https://127.0.0.1/café?a=1&b=2"), 5);
    withImage.previewImage = previewImage(3);
    store().addRecord(withImage);
    const QStringList before = summary(store().records());

    // The second argument is true here so that the preview image travels in the file; its bytes
    // are compared after the import.
    ZRHistoryExportOperation exporter(file(QStringLiteral("all.xml")), true, store());
    run(exporter);
    store().removeAllRecords();
    ZRHistoryImportOperation importer(file(QStringLiteral("all.xml")), store());
    run(importer);
    EXPECT_EQ(summary(store().records()), before);
    EXPECT_EQ(store().findDuplicity(withImage.url)->previewImage, withImage.previewImage);
    // Neither operation may ask anything when the file can be written and read.
    EXPECT_TRUE(alerts->asked().isEmpty());
}

TEST_F(HistoryExportImport, ReportsProgressEveryTenthRecordThenWritesTheFile)
{
    addRecords(25);
    ZRHistoryExportOperation exporter(file(QStringLiteral("steps.xml")), false, store());
    EXPECT_EQ(exporter.currentActionName(), QStringLiteral("Exporting..."));
    const QList<Report> exported = run(exporter);
    // For 25 records the export reports at 0, 10 and 20, then once more with all 25 done and a new
    // name before the file is written.
    EXPECT_EQ(exported, (QList<Report> { { "Exporting...", 0, 25 }, { "Exporting...", 10, 25 }, { "Exporting...", 20, 25 },
                            { "Writing file...", 25, 25 } }));

    store().removeAllRecords();
    ZRHistoryImportOperation importer(file(QStringLiteral("steps.xml")), store());
    // Before the start the import is named after reading the file and has no steps, since the
    // number of records is unknown until the file has been read.
    EXPECT_EQ(importer.currentActionName(), QStringLiteral("Reading XML File..."));
    EXPECT_EQ(importer.numberOfSteps(), 0);
    const QList<Report> imported = run(importer);
    // Step 0 is reported twice, unlike in the export, and there is no closing report at 25. The
    // reading phase does not appear either: the first report already carries the total.
    EXPECT_EQ(imported, (QList<Report> { { "Importing...", 0, 25 }, { "Importing...", 0, 25 }, { "Importing...", 10, 25 },
                            { "Importing...", 20, 25 } }));
    EXPECT_EQ(store().records().size(), 25);
}

TEST_F(HistoryExportImport, ImportingTheSameFileTwiceAddsNothingTheSecondTimeAndLogsEachSkip)
{
    addRecords(15);
    ZRHistoryExportOperation exporter(file(QStringLiteral("twice.xml")), false, store());
    run(exporter);
    store().removeAllRecords();
    ZRHistoryImportOperation first(file(QStringLiteral("twice.xml")), store());
    run(first);
    ASSERT_EQ(store().records().size(), 15);

    // Capturing begins after the first import, so the 15 lines counted below belong to the second
    // one.
    ZRLogCapture log;
    ZRHistoryImportOperation second(file(QStringLiteral("twice.xml")), store());
    run(second);
    EXPECT_EQ(store().records().size(), 15);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Skipping ")).size(), 15);
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping https://127.0.0.1/record/3 as it's already in the history.")));
}

TEST_F(HistoryExportImport, SkipsRecordsWithoutLinkAndRepeatsWithinTheFile)
{
    // Five records, one for each outcome: an empty link and a missing link are both logged as
    // having no URL, the third is added, the fourth repeats its link and is skipped, and the fifth
    // has no date and cannot be loaded. One record remains.
    writeFile(QStringLiteral("mixed.xml"),
        "<downloads>"
        "<download><url></url><name>empty</name><date>2026-01-01T00:00:00Z</date></download>"
        "<download><name>none</name><date>2026-01-01T00:00:00Z</date></download>"
        "<download><url>https://127.0.0.1/new</url><name>new</name><date>2026-01-01T00:00:00Z</date></download>"
        "<download><url>https://127.0.0.1/new</url><name>again</name><date>2026-01-01T00:00:00Z</date></download>"
        "<download><url>https://127.0.0.1/undated</url><name>undated</name></download>"
        "</downloads>");
    ZRLogCapture log;
    ZRHistoryImportOperation importer(file(QStringLiteral("mixed.xml")), store());
    run(importer);
    EXPECT_EQ(summary(store().records()).size(), 1);
    // Of two records with the same link the first in the file wins.
    EXPECT_EQ(store().records().value(0).title, QStringLiteral("new"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("No URL in ")).size(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("No URL in <download><url></url><name>empty</name><date>2026-01-01T00:00:00Z</date></download>.")));
    EXPECT_EQ(log.lines().filter(QStringLiteral("Skipping https://127.0.0.1/new")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load completed download from <download><url>https://127.0.0.1/undated</url>")));
}

TEST_F(HistoryExportImport, AMalformedFileOrAnotherRootChangesNothingAndSaysWhy)
{
    addRecords(2);
    const QStringList before = summary(store().records());
    // The first file breaks off with elements still open, the second declares an entity, which is
    // enough to have the whole file refused, and the third is well-formed with a complete record
    // but has another root. The first two share a message, while the third gets its own.
    const struct {
        const char* name;
        const char* xml;
        const char* message;
    } cases[] = {
        { "malformed.xml", "<downloads><download><url>https://127.0.0.1/x</url>", "The file could not be imported." },
        { "entities.xml", "<!DOCTYPE downloads [<!ENTITY x \"y\">]><downloads><download><url>https://127.0.0.1/&x;</url>"
                          "<date>2026-01-01T00:00:00Z</date></download></downloads>", "The file could not be imported." },
        { "other-root.xml", "<history><download><url>https://127.0.0.1/y</url><date>2026-01-01T00:00:00Z</date></download></history>",
            "There are no downloads in this XML document." },
    };
    for (const auto& testCase : cases) {
        writeFile(QString::fromLatin1(testCase.name), testCase.xml);
        ZRHistoryImportOperation importer(file(QString::fromLatin1(testCase.name)), store());
        // No progress report may come, since the import gives up before it reaches a record. It
        // still signals its finish, which run() waits for.
        EXPECT_TRUE(run(importer).isEmpty()) << testCase.name;
        EXPECT_EQ(summary(store().records()), before) << testCase.name;
        EXPECT_EQ(alerts->lastAlert().messageText, QString::fromLatin1(testCase.message)) << testCase.name;
    }
}

TEST_F(HistoryExportImport, ACancelledExportWritesNoFileAndLeavesAnOldOneAsItWas)
{
    addRecords(40);
    // The first round has no file at the target, the second has an old one, so the cancel is
    // checked for neither creating a file nor touching an existing one.
    for (const bool fileExisted : { false, true }) {
        if (fileExisted)
            writeFile(QStringLiteral("cancelled.xml"), "old contents");
        ZRHistoryExportOperation exporter(file(QStringLiteral("cancelled.xml")), false, store());
        // Cancelled before the start, so the request must not be lost when start() runs.
        exporter.cancel();
        run(exporter);
        QFile written(file(QStringLiteral("cancelled.xml")).toLocalFile());
        EXPECT_EQ(written.exists(), fileExisted);
        if (fileExisted) {
            written.open(QIODevice::ReadOnly);
            EXPECT_EQ(written.readAll(), QByteArray("old contents"));
        }
        // Counting all files in the folder also reveals one written under another name.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), fileExisted ? 1 : 0) << "no temporary file is left";
    }
}

TEST_F(HistoryExportImport, ACancelledImportKeepsOnlyWhatWasSavedBeforeTheCancel)
{
    addRecords(35);
    ZRHistoryExportOperation exporter(file(QStringLiteral("part.xml")), false, store());
    run(exporter);
    store().removeAllRecords();
    ZRHistoryImportOperation importer(file(QStringLiteral("part.xml")), store());
    // The cancel comes before the start, so nothing has been saved yet and none of the 35 records
    // in the file may reach the store.
    importer.cancel();
    run(importer);
    EXPECT_TRUE(store().records().isEmpty());
}

TEST_F(HistoryExportImport, AHistoryFileOpenedAsLinksToImportQueuesNothing)
{
    addRecords(3);
    ZRHistoryExportOperation exporter(file(QStringLiteral("links.xml")), false, store());
    run(exporter);
    const ImportFromFileViewController::Parser::Result result = ImportFromFileViewController::Parser(file(QStringLiteral("links.xml"))).parse();
    // A history file is no parse error for the link importer; it just yields no records to queue.
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.records.isEmpty());
}

TEST_F(HistoryExportImport, TheWindowAsksAboutImagesAndCancelWritesNothing)
{
    addRecords(3);
    ZRHistoryWindowController& history = ZRHistoryWindowController::shared();
    history.showWindow();
    QList<ZRHistoryWindowController::Panel> panels;
    // Stands in for the file dialog: it notes which kind of panel was asked for and returns the
    // same file for saving and opening.
    history.setFilePanel([&](QWidget*, ZRHistoryWindowController::Panel panel) -> std::optional<QUrl> {
        panels.append(panel);
        return file(QStringLiteral("from-window.xml"));
    });
    // The third button is "Cancel" in the list checked below. The question comes before the file
    // panel, so cancelling it must leave the list of panels empty.
    alerts->answer(ZRAlertThirdButtonReturn);
    history.exportHistory();
    EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { "Ignore Images", "Include Images", "Cancel" }));
    EXPECT_TRUE(panels.isEmpty());

    alerts->answer(ZRAlertFirstButtonReturn);
    history.exportHistory();
    // exportHistory() returns while the export is still running, which is what allows the test to
    // look at the operation and its progress window.
    ASSERT_TRUE(history.runningOperation());
    ASSERT_TRUE(history.operationProgressWindowController());
    EXPECT_TRUE(history.operationProgressWindowController()->isVisible());
    QSignalSpy ended(history.operationProgressWindowController(), &ZROperationProgressWindowController::ended);
    EXPECT_TRUE(ended.wait(10000));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("from-window.xml")).toLocalFile()));

    // Emptied so that the three rows counted at the end can only come from the import.
    store().removeAllRecords();
    history.importFromXML();
    // The window drops its progress controller when the operation ends, so the pointer becoming
    // null marks the end of the import.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !history.operationProgressWindowController(); }, 10000));
    // One save and one open: the cancelled export added no panel of its own.
    EXPECT_EQ(panels, (QList<ZRHistoryWindowController::Panel> { ZRHistoryWindowController::Panel::Save, ZRHistoryWindowController::Panel::Open }));
    EXPECT_EQ(history.model()->rowCount(), 3) << "the import's end reloads the list";
    // The window controller is shared and stays alive, so its window is hidden for the tests that
    // follow.
    history.window()->hide();
}
