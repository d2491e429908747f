#pragma once

#include "ui/import/URLToImport.h"

#include <QList>
#include <QString>
#include <QUrl>

// Reads an import file: CSV with a "url", "title" and optional "path" header, or XML with a
// "downloads" root of "download" elements. A file that cannot be read or is damaged fails as
// a whole; one without a usable record gives an empty list.
class ImportFromFileViewController::Parser {
public:
    struct Result {
        QList<URLToImport> records;
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
    };

    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;

    explicit Parser(const QUrl& url) : url(url) {}

    // CSV when the extension says so in any case, XML otherwise.
    Result parse() const;

    QUrl url;

private:
    static Result _importsInCSV(const QUrl& fileURL);
    static Result _importsInXML(const QUrl& fileURL);
};
