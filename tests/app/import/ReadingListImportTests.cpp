/*
 * Tests the import of a browser reading list from a property list file, in XML and binary form.
 * read() only classifies a file and collects its links, importFile() adds the alert and hands
 * accepted links to the engine, and run() asks for the file first. An alert presenter with
 * scripted answers and a recording engine take the place of user and queue, so each path can be
 * followed by counting questions and engine calls.
 */
#include "app/IntakeRecordingEngine.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"

#include "ZRCore/ZRPropertyList.h"
#include "ui/import/ZRReadingListImport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
using Outcome = ZRReadingListImport::Outcome;

const QString unreadableMessage = QStringLiteral("Trovik is unable to locate or read Safari bookmarks.");
const QString noReadingListMessage = QStringLiteral("Cannot find reading list in bookmark data.");
const QString noLinksMessage = QStringLiteral("There are no links on the reading list.");

// A file of the codec's input limit plus one byte that begins like the given form.
QString oversized(const QByteArray& header)
{
    // The name includes a hash of the header, so the XML and the binary file do not overwrite each
    // other.
    const QString path = TestEnvironment::current().root() + QStringLiteral("/oversized-") + QString::number(qHash(header)) + QStringLiteral(".plist");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header);
    // Growing the file sets its size without writing the content, exactly one byte past the
    // default limit. The limit is read from the codec, so the test follows if it changes.
    EXPECT_TRUE(file.resize(ZRPropertyList::Limits().maxInputSize + 1));
    return path;
}

// The outcome is compared with what read() returns, the message with the alert that importFile()
// shows for the same path.
struct Case {
    const char* name;
    QString path;
    Outcome outcome;
    QString message; // the one alert; empty for the question that offers the links
};

class ReadingListImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts = &ScriptedAlertPresenter::install();
        engine = &IntakeRecordingEngine::install();
    }
    // The chooser is shared, and the one set by the menu test refers to that test's local
    // variables, so it must not stay behind.
    void TearDown() override { ZRReadingListImport::setFileChooser({}); }

    // Builds the list when called because it needs the test environment and writes the oversized
    // files. Four kinds in two forms plus five single files make 13 cases.
    static QList<Case> cases()
    {
        QList<Case> all;
        for (const QString& form : { QStringLiteral("xml"), QStringLiteral("binary") }) {
            // Puts name and form together: "links" and "binary" give
            // reading-list-links.binary.plist.
            const auto data = [&](const char* name) { return testDataPath(QStringLiteral("reading-list-%1.%2.plist").arg(QLatin1String(name), form)); };
            all += {
                { "links", data("links"), Outcome::Links, {} },
                { "no web links", data("no-web-links"), Outcome::NoLinks, noLinksMessage },
                { "reading list without children", data("missing"), Outcome::NoReadingList, noReadingListMessage },
                { "damaged", data("damaged"), Outcome::Unreadable, unreadableMessage },
            };
        }
        // The file's content decides: a dictionary without children can be read but holds no
        // reading list, while a list as root counts as unreadable.
        all += {
            { "binary dictionary without any children", testDataPath(QStringLiteral("binary.webloc")), Outcome::NoReadingList, noReadingListMessage },
            { "XML whose root is a list", testDataPath(QStringLiteral("array.webloc")), Outcome::Unreadable, unreadableMessage },
            { "missing file", TestEnvironment::current().root() + QStringLiteral("/nowhere/Bookmarks.plist"), Outcome::Unreadable, unreadableMessage },
            { "oversized XML", oversized("<?xml version=\"1.0\"?><plist><dict>"), Outcome::Unreadable, unreadableMessage },
            { "oversized binary", oversized("bplist00"), Outcome::Unreadable, unreadableMessage },
        };
        return all;
    }

    ScriptedAlertPresenter* alerts = nullptr;
    IntakeRecordingEngine* engine = nullptr;
};

TEST_F(ReadingListImport, EachKindOfFileGetsItsAlertAndOnlyWebLinksAreOffered)
{
    const QList<QUrl> webLinks { QUrl(QStringLiteral("https://www.example.com/watch?v=1")), QUrl(QStringLiteral("http://127.0.0.1:9/video.clip")) };
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.name) + " " + c.path.toStdString());
        // Both are installed anew for each case, so the counts of one question and at most one
        // engine call start from zero.
        alerts = &ScriptedAlertPresenter::install();
        engine = &IntakeRecordingEngine::install();
        // Reads without any alert; importFile() below then reads the same file again, and the
        // single question counted comes from that call.
        const ZRReadingListImport::Reading reading = ZRReadingListImport::read(c.path);
        EXPECT_EQ(reading.outcome, c.outcome);

        ZRReadingListImport::importFile(c.path, nullptr);
        ASSERT_EQ(alerts->asked().size(), 1);
        const ZRAlert& alert = alerts->lastAlert();
        if (c.outcome != Outcome::Links) {
            EXPECT_EQ(alert.messageText, c.message);
            EXPECT_EQ(alert.buttons, QStringList { QStringLiteral("OK") });
            EXPECT_TRUE(engine->processCalls.isEmpty()) << "the queue stays as it was";
            // The remaining checks concern the offer to open links, which these files never reach.
            continue;
        }
        // The first reading-list entry only; file, odd-scheme and non-text items are passed over.
        EXPECT_EQ(reading.links, webLinks);
        EXPECT_EQ(alert.messageText, QStringLiteral("There are 2 links on the reading list. Do you want to open them?"));
        EXPECT_EQ(alert.informativeText, QStringLiteral("Trovik will now process them."));
        EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("OK"), QStringLiteral("Cancel") }));
        // No answer was scripted, so the presenter's default counts as the first button, OK.
        ASSERT_EQ(engine->processCalls.size(), 1) << "OK queues them";
        EXPECT_EQ(engine->processCalls[0].links, webLinks);
        // No folder is chosen, and what happens after the download is left to the settings.
        EXPECT_EQ(engine->processCalls[0].destination, std::nullopt);
        EXPECT_EQ(engine->processCalls[0].postprocessing, ZRDownloader::PostProcessingOption::AsSetInSettings);
    }
}

TEST_F(ReadingListImport, CancelQueuesNothing)
{
    // The offer lists OK and then Cancel, so the second button is the one that declines.
    alerts->answer(ZRAlertSecondButtonReturn);
    ZRReadingListImport::importFile(testDataPath(QStringLiteral("reading-list-links.binary.plist")), nullptr);
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_TRUE(engine->processCalls.isEmpty());
}

TEST_F(ReadingListImport, TheMenuActionReadsThePickedFileAndStopsWhenNoneIsPicked)
{
    std::optional<QString> picked;
    int asked = 0;
    // Captures by reference: changing the picked path later changes what the next run gets,
    // without setting the chooser again.
    ZRReadingListImport::setFileChooser([&](QWidget*) {
        ++asked;
        return picked;
    });
    ZRReadingListImport::run(nullptr);
    // The chooser was asked once, so the silence that follows comes from the missing pick and not
    // from a skipped question.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(alerts->asked().isEmpty()) << "a cancelled open panel ends the action";

    picked = testDataPath(QStringLiteral("reading-list-links.xml.plist"));
    ZRReadingListImport::run(nullptr);
    ASSERT_EQ(engine->processCalls.size(), 1);
    // The two web links of the fixture, accepted by the default answer.
    EXPECT_EQ(engine->processCalls[0].links.size(), 2);
}
} // namespace
