/*
 * Follows an import from file to downloader without the window. The parser turns a CSV or XML file
 * into a result with records or an error, and a record then supplies a downloader for its link, or
 * none. Parsing keeps links and folders as they are written; whether a link can be handled and a
 * folder used is decided later, when the record makes its downloader.
 */
#include "app/IntakeRecordingEngine.h"
#include "TestEnvironment.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "ZRCore/ZRLog.h"
#include "ui/import/ImportFromFileParser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using Parser = ImportFromFileViewController::Parser;
using Record = ImportFromFileViewController::URLToImport;

Parser::Result parseFixture(const QString& name) { return Parser(QUrl::fromLocalFile(testDataPath(name))).parse(); }

// The path has three states: no value when the file gives none, an empty string when the field is
// there but blank, and a text. They compare as different, so the expected lists below have to use
// the right one.
Record record(const char* url, const char* title, std::optional<QString> path = std::nullopt)
{
    return { QUrl(QString::fromUtf8(url)), QString::fromUtf8(title), path };
}
} // namespace

// "Unknown page" and the relative folder both stay in the result, since the parser does not judge
// them. A blank path column gives an empty string here, not a missing value.
TEST(IntakeImportFile, CSVRecordsNeedALinkAndATitleAndKeepTheirOrder)
{
    const Parser::Result result = parseFixture(QStringLiteral("links.csv"));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QList<Record> expected {
        record("https://media.example.com/one.mp4", "First video", QStringLiteral("/tmp")),
        record("https://media.example.com/two.mp4", "Empty path", QString()),
        record("https://media.example.com/four.mp4", "Relative folder", QStringLiteral("Videos/Saved")),
        record("https://media.example.com/five.mp4", "Quoted, with \"comma\"", QString()),
        record("https://www.example.com/page", "Unknown page", QString()),
    };
    EXPECT_EQ(result.records, expected);
}

// Records without a path carry no value at all, unlike the blank column of the CSV file.
TEST(IntakeImportFile, XMLRecordsComeFromDownloadElementsOfADownloadsRoot)
{
    const Parser::Result result = parseFixture(QStringLiteral("links.xml"));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QList<Record> expected {
        record("https://media.example.com/one.mp4", "First video", QStringLiteral("/tmp")),
        record("https://media.example.com/two.mp4", "Second video"),
        record("https://www.example.com/page", "Unknown page"),
    };
    EXPECT_EQ(result.records, expected);
}

// The record list is empty in both kinds of case, so a caller has to ask ok() to tell a damaged
// file from one that has nothing to import.
TEST(IntakeImportFile, FilesThatParseWithoutRecordsGiveAnEmptyListAndDamagedOnesFail)
{
    const struct {
        const char* fixture;
        bool fails;
    } cases[] = {
        { "wrong-header.csv", false }, // "URL" and "Title" are other columns
        { "wrong-root.xml", false },
        { "damaged.csv", true },
        { "malformed.xml", true },
        { "missing.csv", true },
    };
    for (const auto& entry : cases) {
        const Parser::Result result = parseFixture(QString::fromUtf8(entry.fixture));
        EXPECT_EQ(!result.ok(), entry.fails) << entry.fixture;
        EXPECT_TRUE(result.records.isEmpty()) << entry.fixture;
    }
}

// Copies the two fixtures under names with upper-case extensions. The counts 5 and 3 are those of
// the lists expected from the same files above, so each copy went to the right reader.
TEST(IntakeImportFile, TheExtensionChoosesTheReaderInAnyCase)
{
    QTemporaryDir folder;
    const QString upperCSV = folder.filePath(QStringLiteral("LINKS.CSV"));
    const QString upperXML = folder.filePath(QStringLiteral("links.XML"));
    ASSERT_TRUE(QFile::copy(testDataPath(QStringLiteral("links.csv")), upperCSV));
    ASSERT_TRUE(QFile::copy(testDataPath(QStringLiteral("links.xml")), upperXML));
    EXPECT_EQ(Parser(QUrl::fromLocalFile(upperCSV)).parse().records.size(), 5);
    EXPECT_EQ(Parser(QUrl::fromLocalFile(upperXML)).parse().records.size(), 3);
}

TEST(IntakeImportFile, XMLThatDeclaresEntitiesIsRefused)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("entities.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Entity b repeats a four times, so the title would grow to 40 characters; deeper nesting
    // multiplies further. The file is refused as a whole, even though its link is usable.
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE downloads [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n"
               "<downloads><download><url>https://media.example.com/one.mp4</url><title>&b;</title></download></downloads>\n");
    // Closing writes out the buffered text before the parser opens the same path.
    file.close();
    EXPECT_FALSE(Parser(QUrl::fromLocalFile(path)).parse().ok());
}

TEST(IntakeImportFile, ARecordGetsTheEnginesDownloaderOrNone)
{
    // The temporary downloader lives until the end of the statement, long enough for the cast and
    // comparison.
    EXPECT_NE(dynamic_cast<HTTPDirectDownloader*>(record("https://media.example.com/a.mp4", "A")._downloader().get()), nullptr);
    EXPECT_NE(record("https://img.example.com/a.JPG", "A")._downloader(), nullptr);
    EXPECT_EQ(record("https://www.example.com/page", "A")._downloader(), nullptr);
    // The picture extension is not enough: a file link gets no downloader.
    EXPECT_EQ(record("file:///etc/picture.png", "A")._downloader(), nullptr);

    // Custom integrations are asked for what the engine's own kinds leave.
    QList<QUrl> asked;
    // The lookup is shared by all records and holds a reference to the local list, so it has to be
    // reset below before this test ends.
    Record::setCustomIntegrationLookup([&asked](const QUrl& url) -> std::unique_ptr<ZRDownloader> {
        asked.append(url);
        return std::make_unique<HTTPDirectDownloader>(url, ZRDownloadQualities::empty());
    });
    EXPECT_NE(record("https://www.example.com/page", "A")._downloader(), nullptr);
    EXPECT_NE(record("https://media.example.com/a.mp4", "A")._downloader(), nullptr);
    Record::setCustomIntegrationLookup({});
    // The direct video link is missing here because it was served without asking the lookup.
    EXPECT_EQ(asked, QList<QUrl> { QUrl(QStringLiteral("https://www.example.com/page")) });
}

TEST(IntakeImportFile, ADownloadCarriesTheTitleAndOnlyAUsableFolder)
{
    QTemporaryDir writable;
    // A path that is absent or empty is passed over silently; one that is given but cannot be used
    // is logged. Relative paths, "~" and missing folders fall in the second group. The last case
    // goes up and back down, as in /tmp/x/../x, and has to come out as the plain folder /tmp/x.
    const struct {
        std::optional<QString> path;
        bool usesFolder;
        bool logged;
    } cases[] = {
        { std::nullopt, false, false },
        { QString(), false, false },
        { writable.path(), true, false },
        { QStringLiteral("Videos/Saved"), false, true },
        { QStringLiteral("~/Videos"), false, true },
        { writable.filePath(QStringLiteral("missing")), false, true },
        { writable.path() + QStringLiteral("/../") + QDir(writable.path()).dirName(), true, false },
    };
    for (const auto& entry : cases) {
        // A fresh capture for each case, so a message from an earlier one cannot count for this
        // one.
        ZRLogCapture log;
        const std::unique_ptr<ZRDownloader> downloader
            = Record { QUrl(QStringLiteral("https://media.example.com/a.mp4")), QStringLiteral("My title"), entry.path }
                  .preparedDownloader();
        ASSERT_NE(downloader, nullptr);
        const QString label = entry.path.value_or(QStringLiteral("<none>"));
        EXPECT_EQ(downloader->metadata().title, QStringLiteral("My title")) << label.toStdString();
        EXPECT_TRUE(downloader->metadata().hasCustomTitle) << label.toStdString();
        EXPECT_EQ(downloader->customDestinationFolderURL().has_value(), entry.usesFolder) << label.toStdString();
        if (entry.usesFolder) {
            EXPECT_EQ(downloader->customDestinationFolderURL()->toLocalFile(), writable.path());
        }
        EXPECT_EQ(log.contains(QStringLiteral("Not using the folder")), entry.logged) << label.toStdString();
    }
}
