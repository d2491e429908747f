/*
 * Feeds the property list reader and writer with stored fixtures, hand-built binary lists and XML
 * snippets, and checks both values and refusals. binaryPlist() lays out objects, offset table and
 * trailer, and withTrailerField() can then spoil one trailer field of a list that is otherwise
 * readable. Limits on input size, nesting and the number of values are tested with inputs that go
 * past them. A refusal comes back as a result with an error text, whose opening words tell which
 * of the two forms was being read.
 */
#include "ZRCore/ZRBinaryPropertyListReader.h"
#include "ZRCore/ZRPropertyList.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// A file that cannot be opened is reported through EXPECT, as ASSERT does not work in a function
// that returns a value. The caller then gets empty bytes.
QByteArray fixture(const QString& name)
{
    QFile file(testDataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

// Assembles "bplist00" data from encoded objects with one-byte offsets and references.
QByteArray binaryPlist(const QList<QByteArray>& objects, quint8 top = 0)
{
    QByteArray data("bplist00");
    QByteArray table;
    for (const QByteArray& object : objects) {
        // An object's offset is the size of the data before it is appended, so the first is 8,
        // right after the header. It is stored in one byte, so objects and table must all start
        // below 256.
        table.append(char(data.size()));
        data.append(object);
    }
    // With the objects a101 and 1005, these start at 8 and 10, the table at 12 and the trailer at
    // 14, which makes 46 bytes in all.
    const quint8 tableOffset = quint8(data.size());
    data.append(table);
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    // The object count, top object and table offset are eight-byte big-endian fields. Setting the
    // last byte of each is enough for values below 256.
    trailer[15] = char(objects.size());
    trailer[23] = char(top);
    trailer[31] = char(tableOffset);
    return data + trailer;
}

// Overwrites a big-endian field of the trailer: 6 offset size, 7 reference size,
// 8 object count, 16 top object, 24 offset-table offset.
QByteArray withTrailerField(QByteArray data, int field, quint64 value, int size)
{
    const qsizetype at = data.size() - 32 + field;
    // Fills the field from its last byte backwards, taking the lowest eight bits each time: 200 in
    // eight bytes becomes seven zeros and C8.
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        data[at + i] = char(value & 0xFF);
    return data;
}

QString nestedArraysXML(int depth)
{
    return QStringLiteral("<plist>") + QStringLiteral("<array>").repeated(depth) + QStringLiteral("</array>").repeated(depth)
        + QStringLiteral("</plist>");
}
} // namespace

TEST(ZRPropertyList, BinaryFixtureDecodesEveryType)
{
    const ZRPropertyList::Result result = ZRPropertyList::read(fixture(QStringLiteral("sample.bplist")));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QVariantMap root = result.value.toMap();

    EXPECT_EQ(root.value(QStringLiteral("name")), QVariant(QStringLiteral("Trovik")));
    EXPECT_EQ(root.value(QStringLiteral("greeting")).toString(), QStringLiteral("Grüße – 日本"));
    EXPECT_EQ(root.value(QStringLiteral("count")), QVariant(qint64(42)));
    EXPECT_EQ(root.value(QStringLiteral("negative")), QVariant(qint64(-7)));
    // This is 2^63 + 5, too large for a signed 64-bit integer, so it must come back unsigned while
    // the smaller numbers come as qint64.
    EXPECT_EQ(root.value(QStringLiteral("huge")), QVariant(quint64(9223372036854775813ULL)));
    EXPECT_EQ(root.value(QStringLiteral("ratio")), QVariant(0.25));
    EXPECT_EQ(root.value(QStringLiteral("enabled")), QVariant(true));
    EXPECT_EQ(root.value(QStringLiteral("disabled")), QVariant(false));
    EXPECT_EQ(root.value(QStringLiteral("created")).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15), Qt::UTC));
    // The length is given because the literal starts with a zero byte, which would otherwise end
    // it.
    EXPECT_EQ(root.value(QStringLiteral("blob")).toByteArray(), QByteArray("\x00\x01\xfe\xff", 4));
    EXPECT_EQ(root.value(QStringLiteral("empty")), QVariant(QVariantMap()));

    const QVariantList items = root.value(QStringLiteral("items")).toList();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].toMap().value(QStringLiteral("url")).toString(), QStringLiteral("https://example.com/a"));
    EXPECT_EQ(items[0].toMap().value(QStringLiteral("tags")), QVariant(QVariantList { QStringLiteral("x"), QStringLiteral("y") }));
    EXPECT_EQ(items[1], QVariant(qint64(3)));
}

TEST(ZRPropertyList, XMLAndBinaryFormsOfOneValueReadAlike)
{
    const ZRPropertyList::Result binary = ZRPropertyList::read(fixture(QStringLiteral("sample.bplist")));
    const ZRPropertyList::Result xml = ZRPropertyList::readFile(testDataPath(QStringLiteral("sample.plist")));
    ASSERT_TRUE(xml.ok()) << xml.error.toStdString();
    EXPECT_EQ(xml.value, binary.value);
}

TEST(ZRPropertyList, XMLRoundTripKeepsANestedStructure)
{
    // The values are ones that a text form could easily lose: markup characters and quotes, a null
    // string that has to equal the empty one read back, an integer next to the lowest 64-bit
    // value, a fraction with no exact binary form, bytes that start with zero, and an empty list
    // inside a list.
    const QVariantMap original {
        { QStringLiteral("text"), QStringLiteral("a < b & \"c\" 'd' ü") },
        { QStringLiteral("empty text"), QString() },
        { QStringLiteral("number"), qint64(-9223372036854775807LL) },
        { QStringLiteral("real"), 0.1 },
        { QStringLiteral("flag"), true },
        { QStringLiteral("when"), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC) },
        { QStringLiteral("bytes"), QByteArray("\0\x10 binary", 9) },
        { QStringLiteral("list"), QVariantList { QVariantMap { { QStringLiteral("deep"), QVariantList { false, 1.5 } } }, QVariantList() } },
    };
    const QString path = TestEnvironment::current().root() + QStringLiteral("/round.plist");
    QString error;
    ASSERT_TRUE(ZRPropertyList::writeXMLFile(path, original, &error)) << error.toStdString();

    const ZRPropertyList::Result read = ZRPropertyList::readFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value, QVariant(original));
}

TEST(ZRPropertyList, CarriageReturnsSurviveTheXMLForm)
{
    // A binary list whose key starts with a carriage return: written raw, XML reads it back as a line feed.
    const ZRPropertyList::Result binary = ZRPropertyList::read(fixture(QStringLiteral("carriage-return-key.bplist")));
    ASSERT_TRUE(binary.ok()) << binary.error.toStdString();
    ASSERT_TRUE(binary.value.toMap().contains(QStringLiteral("\rlob")));
    // Covers a key and a value, with the carriage return at the start, at the end, on its own and
    // before a line feed.
    const QVariantMap texts { { QStringLiteral("line\r\nends\r"), QStringLiteral("\rCR\r\nLF\n") } };
    for (const QVariant& original : { binary.value, QVariant(texts) }) {
        const std::optional<QByteArray> xml = ZRPropertyList::xmlData(original);
        ASSERT_TRUE(xml.has_value());
        const ZRPropertyList::Result read = ZRPropertyList::read(*xml);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.value, original) << xml->toStdString();
    }
}

TEST(ZRPropertyList, WritingAValueAPropertyListCannotHoldFails)
{
    for (const QVariant& unsupported : { QVariant(), QVariant(QUrl(QStringLiteral("https://example.com"))) }) {
        QString error;
        // The bad value sits in a list inside a map, so the failure has to travel up through both
        // levels instead of yielding partial XML.
        const QVariantMap root { { QStringLiteral("key"), QVariantList { unsupported } } };
        EXPECT_FALSE(ZRPropertyList::xmlData(root, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ZRPropertyList, BinaryNullAndFillReadAsInvalidValues)
{
    // The array a20102 has two elements, objects 1 and 2, which are null (00) and fill (0f). Both
    // must keep a place in the list, so its size stays 2.
    const ZRPropertyList::Result result = ZRPropertyList::read(binaryPlist({ hex("a20102"), hex("00"), hex("0f") }));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.value.toList().size(), 2);
    EXPECT_FALSE(result.value.toList().first().isValid());
}

TEST(ZRPropertyList, EveryTruncationOfABinaryListFailsCleanly)
{
    const QByteArray whole = fixture(QStringLiteral("sample.bplist"));
    // Runs from empty input to one byte short of the whole. The trailer is found from the end, so
    // a cut that leaves 32 bytes or more makes the reader take other bytes for it.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const ZRPropertyList::Result result = ZRPropertyList::read(whole.left(length));
        EXPECT_FALSE(result.ok()) << "length " << length;
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(ZRPropertyList, DamagedBinaryListsAreRejected)
{
    // An array of one element whose reference 01 leads to the integer 5. It has to read well, so
    // that the rows below that alter one trailer field fail because of that field.
    const QByteArray valid = binaryPlist({ hex("a101"), hex("1005") });
    ASSERT_TRUE(ZRPropertyList::read(valid).ok());

    // Some rows spelled out: a107 asks for object 7 of two, d10101 uses an integer as key,
    // 5f12ffffffff claims 4294967295 characters, and marker 15 announces 2^5 = 32 bytes. The huge
    // object count is 2^64 - 1; added to the table offset 12 it wraps round to 11, so a bounds
    // check by plain addition would let it through.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        { "array refers to itself", binaryPlist({ hex("a100") }) },
        { "two arrays refer to each other", binaryPlist({ hex("a101"), hex("a100") }) },
        { "reference past the object table", binaryPlist({ hex("a107"), hex("1005") }) },
        { "dictionary key is a number", binaryPlist({ hex("d10101"), hex("1005") }) },
        { "string longer than the data", binaryPlist({ hex("5f12ffffffff") }) },
        { "array count near the 64-bit limit", binaryPlist({ hex("af13ffffffffffffffff") }) },
        { "integer of 32 bytes", binaryPlist({ hex("15") + QByteArray(32, '\1') }) },
        { "unknown marker", binaryPlist({ hex("90") }) },
        { "top object outside the table", withTrailerField(valid, 16, 2, 8) },
        { "object count larger than the table", withTrailerField(valid, 8, 200, 8) },
        { "huge object count", withTrailerField(valid, 8, ~quint64(0), 8) },
        { "offset table outside the data", withTrailerField(valid, 24, 0xFFFFFFFFULL, 8) },
        { "offset size of zero", withTrailerField(valid, 6, 0, 1) },
        { "reference size of nine", withTrailerField(valid, 7, 9, 1) },
        // Years no XML list can write: reading one would give a list that cannot be saved again.
        { "date past the year 9999", binaryPlist({ hex("3342a2309ce5400000") }) },
        { "date before the year 1", binaryPlist({ hex("33c26d1a94a2000000") }) },
    };
    for (const auto& damaged : cases) {
        const ZRPropertyList::Result result = ZRPropertyList::read(damaged.data);
        EXPECT_FALSE(result.ok()) << damaged.name;
        // The prefix shows that the binary reader refused the data, and that it was not handed on
        // to the XML side.
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("Damaged binary property list"))) << damaged.name;
    }
}

TEST(ZRPropertyList, ADateNoXMLListCanHoldIsRejected)
{
    // Found by fuzzing the reader itself (its header is not checked there): the list read, but
    // its XML form held a date no reader accepts.
    const ZRPropertyList::Result result
        = ZRBinaryPropertyListReader(fixture(QStringLiteral("far-future-date.bplist")), ZRPropertyList::Limits()).read();
    // The exact text is compared, so a refusal for some other damage would not pass.
    EXPECT_EQ(result.error, QStringLiteral("Damaged binary property list: invalid date"));
}

TEST(ZRPropertyList, ObjectOffsetPointingIntoTheTableIsRejected)
{
    QByteArray data = binaryPlist({ hex("a101"), hex("1005") });
    // Without the 32-byte trailer and the two one-byte entries, the table starts at 46 - 32 - 2 =
    // 12.
    const qsizetype table = data.size() - 32 - 2;
    data[table + 1] = char(table); // the integer "starts" inside the offset table
    // Object 1 now starts at 12, where the table's first entry, 08, happens to be the marker for
    // false. It would decode without complaint if offsets were only checked against the size of
    // the data.
    EXPECT_FALSE(ZRPropertyList::read(data).ok());
}

TEST(ZRPropertyList, InputAboveTheSizeLimitIsRefusedBeforeDecoding)
{
    ZRPropertyList::Limits limits;
    limits.maxInputSize = 100;
    const ZRPropertyList::Result direct = ZRPropertyList::read(fixture(QStringLiteral("sample.bplist")), limits);
    EXPECT_FALSE(direct.ok());
    // The wording proves that size was the reason, since the same fixture reads well under the
    // default limits.
    EXPECT_TRUE(direct.error.contains(QStringLiteral("larger than 100 bytes"))) << direct.error.toStdString();
    EXPECT_FALSE(ZRPropertyList::readFile(testDataPath(QStringLiteral("sample.plist")), limits).ok());
    EXPECT_FALSE(ZRPropertyList::readFile(testDataPath(QStringLiteral("missing.plist"))).ok());
}

TEST(ZRPropertyList, NestingIsBoundedInBothForms)
{
    ZRPropertyList::Limits limits;
    limits.maxDepth = 4;
    // The depth counts the arrays themselves: four pass under a limit of 4 and five do not.
    EXPECT_TRUE(ZRPropertyList::read(nestedArraysXML(4).toUtf8(), limits).ok());
    EXPECT_FALSE(ZRPropertyList::read(nestedArraysXML(5).toUtf8(), limits).ok());
    // No limits are passed here, so the default ones have to stop it. Following 100000 levels by
    // recursion could exhaust the stack.
    EXPECT_FALSE(ZRPropertyList::read(nestedArraysXML(100000).toUtf8()).ok());

    // Five arrays, each holding the next.
    const QList<QByteArray> chain { hex("a101"), hex("a102"), hex("a103"), hex("a104"), hex("a0") };
    EXPECT_FALSE(ZRPropertyList::read(binaryPlist(chain), limits).ok());
    // Starting at object 1 leaves four arrays, which fits the limit. Object 0 is never reached,
    // and that is no error.
    EXPECT_TRUE(ZRPropertyList::read(binaryPlist(chain, 1), limits).ok());

    // The deep chain decoded first from a shallow place must not pass when reused deeper.
    const QList<QByteArray> shared { hex("a20201"), hex("a102"), hex("a103"), hex("a104"), hex("a0") };
    // Object 0 lists 2 before 1. The way 0, 2, 3, 4 is four levels deep, but 0, 1, 2, 3, 4 is
    // five, so a remembered result for object 2 still has to be measured against the depth at
    // which it is used again.
    EXPECT_FALSE(ZRPropertyList::read(binaryPlist(shared), limits).ok());
}

TEST(ZRPropertyList, SharedObjectsCannotSpellOutAnOversizedTree)
{
    // Each array holds the next one twice: 40 objects that stand for 2^40 values.
    QList<QByteArray> objects;
    // Array i refers twice to object i + 1, up to array 38, which points at the leaf with index
    // 39.
    for (int i = 0; i < 39; ++i)
        objects.append(QByteArray(hex("a2")) + char(i + 1) + char(i + 1));
    objects.append(hex("09"));
    const ZRPropertyList::Result result = ZRPropertyList::read(binaryPlist(objects));
    EXPECT_FALSE(result.ok());
    // The input takes only 198 bytes, so its size gives no hint. The message must speak of values,
    // which tells this refusal from one for nesting.
    EXPECT_TRUE(result.error.contains(QStringLiteral("values"))) << result.error.toStdString();
}

TEST(ZRPropertyList, MalformedXMLListsAreRejected)
{
    // Most rows are well-formed XML that breaks a rule of property lists, such as a key without
    // its value, or 99999999999999999999, which is above even the unsigned 64-bit maximum of
    // 18446744073709551615. An entity declaration is refused even though this one expands to just
    // eight characters.
    const struct {
        const char* name;
        const char* xml;
    } cases[] = {
        { "wrong root", "<dict><key>a</key><string>b</string></dict>" },
        { "entity declaration", "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\">]><plist><string>&a;</string></plist>" },
        { "key without value", "<plist><dict><key>a</key></dict></plist>" },
        { "value without key", "<plist><dict><string>b</string></dict></plist>" },
        { "unknown element", "<plist><banana/></plist>" },
        { "integer with letters", "<plist><integer>12ab</integer></plist>" },
        { "integer beyond 64 bits", "<plist><integer>99999999999999999999</integer></plist>" },
        { "broken base64", "<plist><data>@@@</data></plist>" },
        { "invalid date", "<plist><date>yesterday</date></plist>" },
        { "element inside a string", "<plist><string>a<b/></string></plist>" },
        { "two values", "<plist><true/><false/></plist>" },
        { "empty plist", "<plist></plist>" },
        { "unclosed", "<plist><array><string>a</string>" },
        { "garbage after the root", "<plist><true/></plist><plist/>" },
        { "not XML", "\x01\x02 nothing" },
    };
    for (const auto& malformed : cases) {
        const ZRPropertyList::Result result = ZRPropertyList::read(QByteArray(malformed.xml));
        EXPECT_FALSE(result.ok()) << malformed.name;
        // Even bytes that are no XML at all get this wording, so input without the binary header
        // is treated as XML.
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("Invalid XML property list"))) << malformed.name << ": " << result.error.toStdString();
    }
}
