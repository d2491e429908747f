/*
 * Parses one small document of download records and checks how slash-separated paths pick nodes
 * and text values out of it, then checks which input the parser refuses. The first two tests read
 * the same document, so a change to its records moves the expectations of both. A refused document
 * shows as an empty optional with a message in the error argument, which may also be null.
 */
#include "ZRCore/ZRXMLNode.h"

#include <gtest/gtest.h>

namespace {
const QByteArray imports = R"(<?xml version="1.0"?>
<downloads>
  <download><url>https://example.com/a</url><title>First &amp; <b>bold</b></title><path>/tmp/x</path></download>
  <note>not a record</note>
  <download><title>No link</title><url/></download>
  <download><url><![CDATA[https://example.com/b?x=1&y=2]]></url><url>second</url></download>
</downloads>)";
}

TEST(ZRXMLNode, SelectsRecordsAndTheirValuesByPath)
{
    QString error;
    const std::optional<ZRXMLNode> document = ZRXMLNode::parse(imports, &error);
    ASSERT_TRUE(document.has_value()) << error.toStdString();

    const QList<ZRXMLNode> records = document->nodes(QStringLiteral("downloads/download"));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].stringValue(QStringLiteral("url")), QStringLiteral("https://example.com/a"));
    // The value joins the text of nested elements and resolves entities: "First &amp; <b>bold</b>"
    // comes out as "First & bold".
    EXPECT_EQ(records[0].stringValue(QStringLiteral("title")), QStringLiteral("First & bold"));
    EXPECT_EQ(records[0].stringValue(QStringLiteral("path")), QStringLiteral("/tmp/x"));
    // An empty element gives an empty string, while an absent one gives no value at all, as the
    // next line checks.
    EXPECT_EQ(records[1].stringValue(QStringLiteral("url")), QString());
    EXPECT_FALSE(records[1].stringValue(QStringLiteral("path")).has_value());
    // Of two url elements the first counts, and its CDATA keeps the bare ampersand.
    EXPECT_EQ(records[2].stringValue(QStringLiteral("url")), QStringLiteral("https://example.com/b?x=1&y=2"));
}

TEST(ZRXMLNode, PathsAbsoluteRelativeAndUnsupported)
{
    const std::optional<ZRXMLNode> document = ZRXMLNode::parse(imports);
    ASSERT_TRUE(document.has_value());
    // Relative paths start below this record, but a leading slash starts at the document. That is
    // why "/downloads/download/url" finds the first record's link, though this record's own url is
    // empty.
    const ZRXMLNode second = document->nodes(QStringLiteral("downloads/download"))[1];
    const struct {
        const char* path;
        std::optional<QString> expected;
    } cases[] = {
        { "/downloads/download/url", QStringLiteral("https://example.com/a") },
        { "/downloads/*/title", QStringLiteral("First & bold") },
        { "/downloads/note", QStringLiteral("not a record") },
        { "title", QStringLiteral("No link") },
        { "/downloads/missing", std::nullopt },
        { "download", std::nullopt },
        { "//url", std::nullopt },
        { "/downloads/download[2]/url", std::nullopt },
        { "/downloads/@id", std::nullopt },
    };
    for (const auto& row : cases)
        EXPECT_EQ(second.stringValue(QString::fromLatin1(row.path)), row.expected) << row.path;
}

TEST(ZRXMLNode, RejectsMalformedAndHostileDocuments)
{
    ZRXMLNode::Limits limits;
    // Three levels admit a/b/c, which the last check parses, and refuse the same tree with d
    // inside c.
    limits.maxDepth = 3;
    const struct {
        const char* name;
        QByteArray xml;
    } cases[] = {
        { "unclosed", "<downloads><download>" },
        { "two roots", "<a/><b/>" },
        { "empty", "" },
        { "entity declaration", "<!DOCTYPE d [<!ENTITY x \"xxxxxxxx\">]><d>&x;</d>" },
        { "too deep", "<a><b><c><d/></c></b></a>" },
        { "too large", QByteArray(17 * 1024 * 1024, ' ') },
    };
    for (const auto& row : cases) {
        QString error;
        EXPECT_FALSE(ZRXMLNode::parse(row.xml, &error, limits).has_value()) << row.name;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid XML: "))) << row.name;
    }
    EXPECT_TRUE(ZRXMLNode::parse("<a><b><c/></b></a>", nullptr, limits).has_value());
}
