/*
 * Writes history records as XML into files under the test root and reads them back through
 * ZRHistoryDocument. Reading has two stages: readRecordElements turns a file into a list of
 * elements or fails with an error text, and load turns one element into a record or nothing. The
 * tests keep these stages apart, because a file can be readable and still hold elements that give
 * no record.
 */
#include "TrovikCore/history/ZRHistoryDocument.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

namespace {
// Opening with WriteOnly truncates, so a name can be used again within a test. The QFile closes
// when it goes out of scope, which puts the contents on disk before the caller reads the returned
// path.
QString writeFile(const QString& name, const QByteArray& contents)
{
    const QString path = TestEnvironment::current().root() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
    return path;
}

ZRCompletedDownloadRecord fullRecord()
{
    ZRCompletedDownloadRecord record;
    // The ampersand here and the ampersand and angle brackets in the title have to be escaped in
    // XML, so a writer that skipped this would break the round trip.
    record.url = QUrl(QStringLiteral("https://127.0.0.1/watch?v=1&t=2"));
    record.title = QStringLiteral("Tom & Jerry <live>");
    record.filePath = QStringLiteral("/media/tom.mp4");
    // The 123 milliseconds at the end make the date comparison fail if the document keeps whole
    // seconds only.
    record.dateCompleted = QDateTime::fromMSecsSinceEpoch(1766750000123);
    record.fileSize = 123456;
    record.duration = 61.5;
    record.format = QStringLiteral("MP4");
    record.thumbnailURL = QUrl(QStringLiteral("https://127.0.0.1/thumb.jpg"));
    record.refererURL = QUrl(QStringLiteral("https://127.0.0.1/page"));
    record.width = 1920;
    record.height = 1080;
    // The first byte, 0x89, is not valid UTF-8 on its own, so the image cannot be put into the XML
    // as plain text. The length covers all 15 bytes of the literal without its terminating zero.
    record.previewImage = QByteArray("\x89PNG not really", 15);
    return record;
}

// writeRecord adds only the record's own element, so the root has to be opened before the call and
// closed after it. The root name comes from ZRHistoryDocument, which keeps the writing and reading
// sides in agreement.
QByteArray documentWith(const ZRCompletedDownloadRecord& record, bool includeImage)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(ZRHistoryDocument::rootElementName);
    ZRHistoryDocument::writeRecord(writer, record, includeImage);
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}
} // namespace

TEST(HistoryDocument, ARecordReadsBackAsWrittenAndItsElementHasNoChildTheLinkImportTakes)
{
    for (const bool includeImage : { true, false }) {
        const QString path = writeFile(QStringLiteral("one.xml"), documentWith(fullRecord(), includeImage));
        QString error;
        const auto elements = ZRHistoryDocument::readRecordElements(path, &error);
        ASSERT_TRUE(elements) << error.toStdString();
        ASSERT_EQ(elements->size(), 1);
        for (const ZRXMLNode& child : elements->first().children())
            EXPECT_TRUE(child.name() != QLatin1String("title") && child.name() != QLatin1String("path")) << child.name().toStdString();
        const std::optional<ZRCompletedDownloadRecord> loaded = ZRHistoryDocument::load(elements->first());
        ASSERT_TRUE(loaded);
        const ZRCompletedDownloadRecord expected = fullRecord();
        EXPECT_EQ(loaded->url, expected.url);
        EXPECT_EQ(loaded->title, expected.title);
        EXPECT_EQ(loaded->filePath, expected.filePath);
        EXPECT_EQ(loaded->dateCompleted, expected.dateCompleted);
        EXPECT_EQ(loaded->fileSize, expected.fileSize);
        EXPECT_EQ(loaded->duration, expected.duration);
        EXPECT_EQ(loaded->format, expected.format);
        EXPECT_EQ(loaded->thumbnailURL, expected.thumbnailURL);
        EXPECT_EQ(loaded->refererURL, expected.refererURL);
        EXPECT_EQ(loaded->width, 1920);
        EXPECT_EQ(loaded->height, 1080);
        // Leaving the image out must cost nothing else: every other field is compared the same way
        // in both passes.
        EXPECT_EQ(loaded->previewImage, includeImage ? expected.previewImage : QByteArray());
    }
}

TEST(HistoryDocument, RefusesEntityDeclarationsAndMalformedFilesAndFindsNothingUnderAnotherRoot)
{
    const struct {
        const char* name;
        const char* xml;
        // True means the file parses, even if no record is found in it. False means no list at
        // all, and then an error text is required.
        bool readable;
    } cases[] = {
        { "entities.xml", "<?xml version=\"1.0\"?><!DOCTYPE downloads [<!ENTITY a \"aaaa\">]><downloads><download><url>&a;</url></download></downloads>", false },
        { "broken.xml", "<downloads><download><url>https://127.0.0.1/</url></downloads>", false },
        { "other-root.xml", "<history><download><url>https://127.0.0.1/</url><date>2026-01-01T00:00:00Z</date></download></history>", true },
    };
    for (const auto& testCase : cases) {
        QString error;
        const auto elements = ZRHistoryDocument::readRecordElements(writeFile(QString::fromLatin1(testCase.name), testCase.xml), &error);
        EXPECT_EQ(elements.has_value(), testCase.readable) << testCase.name;
        if (elements)
            EXPECT_TRUE(elements->isEmpty()) << testCase.name;
        else
            EXPECT_FALSE(error.isEmpty()) << testCase.name;
    }
}

TEST(HistoryDocument, AnElementWithoutLinkOrDateLoadsNothing)
{
    // Each element fails for a different reason: an empty link, a missing date, and a date that
    // cannot be parsed.
    const QString path = writeFile(QStringLiteral("partial.xml"),
        "<downloads><download><url></url><date>2026-01-01T00:00:00Z</date></download>"
        "<download><url>https://127.0.0.1/a</url></download>"
        "<download><url>https://127.0.0.1/b</url><date>yesterday</date></download></downloads>");
    const auto elements = ZRHistoryDocument::readRecordElements(path, nullptr);
    ASSERT_TRUE(elements);
    // All three are still listed, since incomplete records are turned away by load and not while
    // the file is read.
    ASSERT_EQ(elements->size(), 3);
    for (const ZRXMLNode& element : *elements)
        EXPECT_FALSE(ZRHistoryDocument::load(element)) << ZRHistoryDocument::xmlText(element).toStdString();
    EXPECT_EQ(ZRHistoryDocument::xmlText(elements->at(1)), QStringLiteral("<download><url>https://127.0.0.1/a</url></download>"));
}
