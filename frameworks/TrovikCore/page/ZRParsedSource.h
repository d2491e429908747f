#pragma once

#include <QString>
#include <QUrl>

// A page source handed in by hand (the extractor debugger), run through the page extractors.
namespace ZRParsedSource {

// Raw values are stored by callers; never renumber.
enum class Format { HTML = 0, JSON = 1, XML = 2, Text = 3 };

// What the extractors find in `source` as the page at `url`, as readable lines; also logged.
QString performTest(const QUrl& url, const QString& source, Format format);

} // namespace ZRParsedSource
