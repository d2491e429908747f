#pragma once

#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "ZRCore/ZRXMLNode.h"

#include <QList>
#include <QString>
#include <optional>

class QXmlStreamWriter;

// The XML form of the history: a "downloads" root with one "download" element per record.
// A record element never has a "title" or "path" child, so a history file opened as a list
// of links to import queues nothing.
namespace ZRHistoryDocument {

inline const QString rootElementName = QStringLiteral("downloads");
inline const QString recordElementName = QStringLiteral("download");
inline const QString recordsPath = QStringLiteral("downloads/download");
inline const QString urlPath = QStringLiteral("url");

void writeRecord(QXmlStreamWriter& writer, const ZRCompletedDownloadRecord& record, bool includeImage);

// The record elements of the file at `path`; an empty list when its root is not "downloads".
// Fails with a reason when the file cannot be read, is not well-formed, declares entities or
// is larger than the limits allow.
std::optional<QList<ZRXMLNode>> readRecordElements(const QString& path, QString* error);

// The record an element describes; nullopt when it lacks a link or a valid date.
std::optional<ZRCompletedDownloadRecord> load(const ZRXMLNode& element);

// The element written out again, for log lines.
QString xmlText(const ZRXMLNode& element);

} // namespace ZRHistoryDocument
