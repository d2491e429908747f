/*
 * Runs the import window on fixture files and follows what it asks, what it queues and whether it
 * closes. A test sets the file and calls importFile(); links without a downloader are named in an
 * alert and the others go to the engine as one batch. Alerts and engine calls are noted in the
 * same event list, which makes their order testable, and a spy on the dialog's finished signal
 * tells whether the window ended.
 */
#include "app/IntakeRecordingEngine.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"

#include "ui/import/ImportFromFileViewController.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// Notes each question in the engine's event list, so the order of alerts and queueing shows.
class OrderedAlertPresenter : public ScriptedAlertPresenter {
public:
    // Keeps a reference to the engine's list and does not copy it, so the engine has to be alive
    // whenever this presenter is asked.
    explicit OrderedAlertPresenter(QStringList& events) : m_events(events) {}
    // The note is made before the answer is given, so it stands ahead of whatever the window does
    // with that answer.
    ZRAlertResult runModal(const ZRAlert& alert) override
    {
        m_events.append(QStringLiteral("alert: ") + alert.messageText);
        return ScriptedAlertPresenter::runModal(alert);
    }

private:
    QStringList& m_events;
};

class IntakeImportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto presenter = std::make_unique<OrderedAlertPresenter>(engine.events);
        // The plain pointer is taken before ownership moves to the shared slot, and it is valid
        // only while this presenter stays installed there.
        alerts = presenter.get();
        ZRAlertPresenter::setShared(std::move(presenter));
    }

    void importFixture(const char* name)
    {
        window.setFileURL(QUrl::fromLocalFile(testDataPath(QString::fromUtf8(name))));
        window.importFile();
    }

    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    OrderedAlertPresenter* alerts = nullptr;
    ImportFromFileViewController window;
    // Declared after the window it watches: members are built in this order and destroyed in
    // reverse, so the spy never outlives the dialog.
    QSignalSpy ended { &window, &QDialog::finished };
};

const QString skippedMessage = QStringLiteral("Some links were skipped as Trovik does not know how to process them.");
const QString noContentMessage = QStringLiteral("No content found in the selected file.");
} // namespace

TEST_F(IntakeImportWindow, ImportIsEnabledOnceAFileIsChosen)
{
    EXPECT_FALSE(window.isImportEnabled());
    window.setFileURL(QUrl::fromLocalFile(testDataPath(QStringLiteral("links.csv"))));
    EXPECT_TRUE(window.isImportEnabled());
    // An empty address takes the choice back, and with it the permission to import.
    window.setFileURL(QUrl());
    EXPECT_FALSE(window.isImportEnabled());
}

TEST_F(IntakeImportWindow, SkippedLinksAreListedBeforeTheRestIsQueued)
{
    importFixture("links.csv");
    // The user reads about skipped links first; the batch is queued after that alert has been
    // answered.
    EXPECT_EQ(engine.events, (QStringList { QStringLiteral("alert: ") + skippedMessage, QStringLiteral("addDownloaders") }));
    EXPECT_EQ(alerts->lastAlert().informativeText, QStringLiteral("• Unknown page [https://www.example.com/page]"));
    EXPECT_EQ(alerts->lastAlert().buttons, QStringList { QStringLiteral("OK") });
    ASSERT_EQ(engine.addedBatches.size(), 1);
    // The file yields five records, and the one named in the alert is left out.
    EXPECT_EQ(engine.addedBatches.constFirst().size(), 4);
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(IntakeImportWindow, AnImportWhereEveryLinkIsSkippedStillEndsTheWindow)
{
    importFixture("all-unknown.csv");
    EXPECT_EQ(alerts->lastAlert().informativeText,
        QStringLiteral("• Page one [https://www.example.com/page-one]\n• Page two [https://www.example.com/page-two]"));
    ASSERT_EQ(engine.addedBatches.size(), 1);
    // The engine is still called, with an empty batch; its handling must cope with no downloaders.
    EXPECT_TRUE(engine.addedBatches.constFirst().isEmpty());
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(IntakeImportWindow, ProblemFilesLeaveTheWindowOpenAndQueueNothing)
{
    const struct {
        const char* fixture;
        std::optional<QString> message; // none: no alert at all
    } cases[] = {
        { "wrong-root.xml", noContentMessage },
        { "wrong-header.csv", noContentMessage },
        { "malformed.xml", QStringLiteral("The file “malformed.xml” couldn’t be opened.") },
        { "damaged.csv", QStringLiteral("The file “damaged.csv” couldn’t be opened.") },
        { "links.txt", std::nullopt },
    };
    for (const auto& entry : cases) {
        // Cleared so that the comparison below covers this file alone. The presenter's own list of
        // questions is not cleared and keeps growing.
        engine.events.clear();
        importFixture(entry.fixture);
        const QStringList expected = entry.message ? QStringList { QStringLiteral("alert: ") + *entry.message } : QStringList {};
        EXPECT_EQ(engine.events, expected) << entry.fixture;
    }
    // Questions are counted over the whole loop: 0 belongs to wrong-root.xml and 2 to
    // malformed.xml. links.txt adds none.
    EXPECT_EQ(alerts->asked().at(0).alert.informativeText, QStringLiteral("Please verify the file format and try again."));
    EXPECT_FALSE(alerts->asked().at(2).alert.informativeText.isEmpty()); // the reason the file failed
    // The same window went through all five files and is still open.
    EXPECT_EQ(ended.size(), 0);
}

TEST_F(IntakeImportWindow, CancelEndsTheWindowWithoutQueueing)
{
    window.cancel();
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(engine.events.isEmpty());
}

TEST_F(IntakeImportWindow, ShowingTheWindowOpensTheFileChooser)
{
    window.show();
    // Runs the event loop once, so that work the window postponed while being shown gets done.
    QCoreApplication::processEvents();
    const QList<QFileDialog*> choosers = window.findChildren<QFileDialog*>();
    ASSERT_EQ(choosers.size(), 1);
    EXPECT_TRUE(choosers.constFirst()->isVisible());
    EXPECT_TRUE(choosers.constFirst()->nameFilters().constFirst().contains(QStringLiteral("*.csv")));
    // Plays the user's pick by emitting the signal; the window has to take over the address and
    // enable the import.
    Q_EMIT choosers.constFirst()->urlSelected(QUrl::fromLocalFile(testDataPath(QStringLiteral("links.xml"))));
    EXPECT_EQ(window.fileURL(), QUrl::fromLocalFile(testDataPath(QStringLiteral("links.xml"))));
    EXPECT_TRUE(window.isImportEnabled());
}
