/*
 * Checks the CSV reader and writer, each alone and as a round trip. Text or a file is parsed into
 * a header and a list of records, and rows() joins the two into maps from name to value. The first
 * record becomes the header unless the document is read as headerless. A failed read gives an
 * empty optional and puts its reason into the error string, which the tests compare or search.
 */
#include "ZRCore/ZRCSVDocument.h"
#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
using Records = QList<QStringList>;
}

TEST(ZRCSVDocument, ReadsQuotingLineEndingsAndMarks)
{
    // Blank lines are skipped, but a line with just two quotes is a record with one empty field,
    // and two commas make three empty fields. A quote opens a quoted field only at its start, so
    // 5" disk stays as it is. Line breaks inside quotes are kept unchanged, and the byte-order
    // mark is removed so that the first name is exactly url.
    const struct {
        const char* name;
        QString text;
        QStringList header;
        Records records;
    } cases[] = {
        { "plain", QStringLiteral("url,title\nhttps://a,A\n"), { "url", "title" }, { { "https://a", "A" } } },
        { "no final line break", QStringLiteral("a,b\n1,2"), { "a", "b" }, { { "1", "2" } } },
        { "CRLF and blank lines", QStringLiteral("a,b\r\n\r\n1,2\r\n\r\n3,4\r\n"), { "a", "b" }, { { "1", "2" }, { "3", "4" } } },
        { "lone CR", QStringLiteral("a\r1\r2"), { "a" }, { { "1" }, { "2" } } },
        { "byte-order mark", QStringLiteral("\uFEFFurl,title\nx,y"), { "url", "title" }, { { "x", "y" } } },
        { "quoted separator", QStringLiteral("a,b\n\"1,5\",2"), { "a", "b" }, { { "1,5", "2" } } },
        { "doubled quotes", QStringLiteral("a\n\"say \"\"hi\"\"\""), { "a" }, { { "say \"hi\"" } } },
        { "quoted line breaks", QStringLiteral("a,b\n\"one\r\ntwo\nthree\",x"), { "a", "b" }, { { "one\r\ntwo\nthree", "x" } } },
        { "quote inside a plain field", QStringLiteral("a\n5\" disk"), { "a" }, { { "5\" disk" } } },
        { "empty fields", QStringLiteral("a,b,c\n,,\n\"\""), { "a", "b", "c" }, { { "", "", "" }, { "" } } },
        { "spaces kept", QStringLiteral(" a , b \n 1 , 2 "), { " a ", " b " }, { { " 1 ", " 2 " } } },
        { "nothing", QString(), {}, {} },
    };
    for (const auto& row : cases) {
        QString error;
        // The false says that the text has a header.
        const std::optional<ZRCSVDocument> document = ZRCSVDocument::fromText(row.text, false, QLatin1Char(','), &error);
        // Fatal, because the lines below read the document.
        ASSERT_TRUE(document.has_value()) << row.name << ": " << error.toStdString();
        EXPECT_EQ(document->header(), row.header) << row.name;
        EXPECT_EQ(document->records(), row.records) << row.name;
    }
}

TEST(ZRCSVDocument, MalformedQuotingNamesTheLine)
{
    const struct {
        QString text;
        QString error;
    } cases[] = {
        { QStringLiteral("a,b\n1,\"open"), QStringLiteral("Unbalanced quote opened on line 2") },
        { QStringLiteral("a\nok\n\"x\ny\nz"), QStringLiteral("Unbalanced quote opened on line 3") },
        { QStringLiteral("a\r\n\"x\"\"\r\n"), QStringLiteral("Unbalanced quote opened on line 2") },
        { QStringLiteral("a,b\n\"x\"y,2"), QStringLiteral("Text after a closing quote on line 2") },
    };
    for (const auto& row : cases) {
        QString error;
        EXPECT_FALSE(ZRCSVDocument::fromText(row.text, false, QLatin1Char(','), &error).has_value()) << row.text.toStdString();
        // Converted to std::string so that a failure prints readable text.
        EXPECT_EQ(error.toStdString(), row.error.toStdString());
    }
}

TEST(ZRCSVDocument, RowsMapHeaderNamesToValues)
{
    // The first record has more fields than the header, and the header has title twice. The first
    // title wins, so "ignored" is dropped, and "extra" has no name to go under.
    const std::optional<ZRCSVDocument> document = ZRCSVDocument::fromText(
        QStringLiteral("title;url;title;path\nFirst;https://a;ignored;/tmp/x;extra\nShort;https://b\n"), false, QLatin1Char(';'));
    ASSERT_TRUE(document.has_value());
    const QList<ZRCSVDocument::Row> rows = document->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (ZRCSVDocument::Row { { "title", "First" }, { "url", "https://a" }, { "path", "/tmp/x" } }));
    EXPECT_EQ(rows[1], (ZRCSVDocument::Row { { "title", "Short" }, { "url", "https://b" } }));
    // A field missing from a short record is absent from the map, not present with an empty value.
    EXPECT_FALSE(rows[1].contains(QStringLiteral("path")));
}

TEST(ZRCSVDocument, HeaderlessDocumentsKeepEveryRecord)
{
    // With true, no record is taken as the header, so 1,2 stays the first record.
    const std::optional<ZRCSVDocument> document = ZRCSVDocument::fromText(QStringLiteral("1,2\n3,4"), true);
    ASSERT_TRUE(document.has_value());
    EXPECT_TRUE(document->header().isEmpty());
    EXPECT_EQ(document->records(), (Records { { "1", "2" }, { "3", "4" } }));
}

TEST(ZRCSVDocument, WrittenTextReadsBackUnchanged)
{
    ZRCSVDocument written({ QStringLiteral("url"), QStringLiteral("title"), QStringLiteral("path") });
    written.appendRow({ { "url", "https://a/?x=1,2" }, { "title", "He said \"go\"" }, { "path", "/tmp/a b" } });
    // The row has no path, so an empty field is written in its column and comes back as an empty
    // string.
    written.appendRow({ { "url", "https://b" }, { "title", "two\nlines" } });
    // A record with one empty field must not be written as a blank line, which the reader would
    // skip.
    written.appendRecord({ QString() });
    // Fields are quoted where they contain a comma or a quote. The space in /tmp/a b needs none,
    // and records end in CRLF.
    EXPECT_TRUE(written.text().startsWith(QStringLiteral("url,title,path\r\n\"https://a/?x=1,2\",\"He said \"\"go\"\"\",/tmp/a b\r\n")));

    const QString path = TestEnvironment::current().root() + QStringLiteral("/links.csv");
    ASSERT_TRUE(written.writeToFile(path));
    const std::optional<ZRCSVDocument> read = ZRCSVDocument::fromFile(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->header(), written.header());
    EXPECT_EQ(read->records(), (Records { { "https://a/?x=1,2", "He said \"go\"", "/tmp/a b" }, { "https://b", "two\nlines", "" }, { "" } }));
}

TEST(ZRCSVDocument, FilesAreDecodedByTheirMarkAndBounded)
{
    const QString path = TestEnvironment::current().root() + QStringLiteral("/utf16.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray utf16("\xFF\xFE", 2);
    // Writes each UTF-16 unit low byte first, to match the mark FF FE: ü, U+00FC, becomes FC 00.
    for (const QChar c : QStringLiteral("title\nGrüße"))
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    file.write(utf16);
    // Closing flushes the buffer, so the reader finds the whole file.
    file.close();

    const std::optional<ZRCSVDocument> document = ZRCSVDocument::fromFile(path);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->header(), QStringList { QStringLiteral("title") });
    EXPECT_EQ(document->records(), (Records { { QStringLiteral("Grüße") } }));

    QString error;
    // The last argument is the size limit in bytes. The file has 24: two for the mark and two for
    // each of its 11 characters.
    EXPECT_FALSE(ZRCSVDocument::fromFile(path, false, QLatin1Char(','), &error, 8).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("larger than 8 bytes")));
    EXPECT_FALSE(ZRCSVDocument::fromFile(path + QStringLiteral(".missing"), false, QLatin1Char(','), &error).has_value());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open")));
}
