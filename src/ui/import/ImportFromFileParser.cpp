/*
 * Turns an import file into a list of link records, choosing the CSV or XML reader by file
 * extension. Both readers look up the same three values and pass them to record(), which decides
 * whether an entry is usable. Unusable entries are dropped silently, while a file that cannot be
 * parsed gives an error and no records.
 */
#include "ui/import/ImportFromFileParser.h"

#include "ZRCore/ZRCSVDocument.h"
#include "ZRCore/ZRXMLNode.h"
#include "ui/util/ZRURLString.h"

#include <QFileInfo>

namespace {
using Parser = ImportFromFileViewController::Parser;
using Record = ImportFromFileViewController::URLToImport;

// Link and title are required and the link must parse as a URL; the path is passed on unchecked
// and may be absent.
std::optional<Record> record(const std::optional<QString>& link, const std::optional<QString>& title,
    const std::optional<QString>& path)
{
    if (!link || !title || title->isEmpty())
        return std::nullopt;
    const std::optional<QUrl> url = urlFromString(*link);
    if (!url)
        return std::nullopt;
    return Record { *url, *title, path };
}

// Tells a missing column (nullopt) from one that is present but empty.
std::optional<QString> value(const ZRCSVDocument::Row& row, const QString& column)
{
    const auto found = row.constFind(column);
    return found == row.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

// Result::ok() tests only whether the reason is empty, so a failure must carry some text.
Parser::Result failure(const QString& reason) { return { {}, reason }; }
} // namespace

Parser::Result Parser::parse() const
{
    // "LIST.CSV" and "list.csv" both go to the CSV reader; any other suffix, or none, goes to XML.
    if (QFileInfo(url.toLocalFile()).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return _importsInCSV(url);
    return _importsInXML(url);
}

Parser::Result Parser::_importsInCSV(const QUrl& fileURL)
{
    QString error;
    const std::optional<ZRCSVDocument> document
        = ZRCSVDocument::fromFile(fileURL.toLocalFile(), false, QLatin1Char(','), &error, maximumFileSize);
    if (!document)
        return failure(error);
    Result result;
    for (const ZRCSVDocument::Row& row : document->rows())
        if (std::optional<Record> found = record(value(row, QStringLiteral("url")), value(row, QStringLiteral("title")),
                value(row, QStringLiteral("path"))))
            result.records.append(*found);
    return result;
}

Parser::Result Parser::_importsInXML(const QUrl& fileURL)
{
    QString error;
    ZRXMLLimits limits;
    limits.maxInputSize = maximumFileSize;
    const std::optional<ZRXMLNode> document = ZRXMLNode::parseFile(fileURL.toLocalFile(), &error, limits);
    if (!document)
        return failure(error);
    Result result;
    for (const ZRXMLNode& download : document->nodes(QStringLiteral("downloads/download")))
        if (std::optional<Record> found = record(download.stringValue(QStringLiteral("url")),
                download.stringValue(QStringLiteral("title")), download.stringValue(QStringLiteral("path"))))
            result.records.append(*found);
    return result;
}
