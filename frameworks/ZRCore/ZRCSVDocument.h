#pragma once

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// Comma-separated values: fields in double quotes may hold separators, line breaks and
// doubled quotes; lines end with LF, CRLF or CR; a leading byte-order mark is dropped and
// blank lines are skipped. Written text quotes only the fields that need it and ends lines
// with CRLF.
class ZRCSVDocument {
public:
    using Row = QMap<QString, QString>;

    explicit ZRCSVDocument(const QStringList& header = {}, QChar separator = QLatin1Char(','));

    // Fails with the line of the fault for an unbalanced quote or text after a closing quote.
    static std::optional<ZRCSVDocument> fromText(const QString& text, bool headerless = false,
        QChar separator = QLatin1Char(','), QString* error = nullptr);
    // UTF-8 unless a byte-order mark says otherwise.
    static std::optional<ZRCSVDocument> fromFile(const QString& path, bool headerless = false,
        QChar separator = QLatin1Char(','), QString* error = nullptr, qint64 maxSize = 64 * 1024 * 1024);

    QStringList header() const { return m_header; }
    QChar separator() const { return m_separator; }
    // The data records as read, without the header; use these for headerless documents.
    QList<QStringList> records() const { return m_records; }
    // Each record as a map from header name to value. A short record lacks the missing
    // columns; fields beyond the header are dropped; of two equal names the first counts.
    QList<Row> rows() const;

    void appendRecord(const QStringList& record) { m_records.append(record); }
    // Values in header order; a column the row lacks is written empty.
    void appendRow(const Row& row);

    QString text() const;
    bool writeToFile(const QString& path, QString* error = nullptr) const;

private:
    QString line(const QStringList& fields) const;

    QStringList m_header;
    QChar m_separator;
    QList<QStringList> m_records;
};
