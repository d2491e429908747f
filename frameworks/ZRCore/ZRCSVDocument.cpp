/*
 * Reads and writes separated text with an optional header record. Parser walks the characters
 * once, collecting fields into records; fromFile decodes the bytes and passes them to fromText,
 * which runs the parser and takes the first record as the header unless told otherwise. Records
 * are stored as plain lists, and rows pairs them with the header names on request. Writing goes
 * through line for each record, which quotes what the parser would otherwise split.
 */
#include "ZRCore/ZRCSVDocument.h"

#include "ZRCore/ZRAtomicFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {
const QChar quote = QLatin1Char('"');

// Splits text into records; nullopt with a message for malformed quoting.
class Parser {
public:
    // The text is held by reference and must outlive the parser. Results accumulate in members, so
    // use one parser for one parse.
    Parser(const QString& text, QChar separator)
        : m_text(text)
        , m_separator(separator)
    {
    }

    std::optional<QList<QStringList>> parse(QString* error)
    {
        // A leading byte order mark would otherwise become part of the first field.
        const qsizetype start = m_text.startsWith(QChar(0xFEFF)) ? 1 : 0;
        for (qsizetype i = start; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (m_inQuotes) {
                quoted(c, i);
                continue;
            }
            if (c == m_separator) {
                endField();
            } else if (c == u'\r' || c == u'\n') {
                // A carriage return and line feed pair ends one record, not two.
                if (c == u'\r' && i + 1 < m_text.size() && m_text.at(i + 1) == u'\n')
                    ++i;
                endRecord();
                ++m_line;
            } else if (m_afterClosingQuote) {
                // Only a separator or a line end may follow a closing quote.
                return fail(error, QStringLiteral("Text after a closing quote on line %1").arg(m_line));
            } else if (c == quote && m_field.isEmpty()) {
                // A quote opens quoting only at the start of a field; in ab"c it is an ordinary
                // character.
                m_inQuotes = true;
                m_fieldQuoted = true;
                m_quoteLine = m_line;
            } else {
                m_field.append(c);
            }
        }
        if (m_inQuotes)
            return fail(error, QStringLiteral("Unbalanced quote opened on line %1").arg(m_quoteLine));
        // Completes a last line that has no line end. After a final line end this produces a blank
        // record, which endRecord drops.
        endRecord();
        return m_records;
    }

private:
    void quoted(QChar c, qsizetype& i)
    {
        if (c != quote) {
            m_field.append(c);
            // A carriage return directly before a line feed is not counted, so the pair adds one
            // line.
            if (c == u'\n' || (c == u'\r' && (i + 1 >= m_text.size() || m_text.at(i + 1) != u'\n')))
                ++m_line;
        } else if (i + 1 < m_text.size() && m_text.at(i + 1) == quote) {
            // A doubled quote stands for one quote, and advancing the caller's index skips the
            // second: "a""b" reads as a"b.
            m_field.append(quote);
            ++i;
        } else {
            m_inQuotes = false;
            m_afterClosingQuote = true;
        }
    }

    void endField()
    {
        m_record.append(m_field);
        m_recordQuoted = m_recordQuoted || m_fieldQuoted;
        m_field.clear();
        m_fieldQuoted = false;
        m_afterClosingQuote = false;
    }

    void endRecord()
    {
        endField();
        // An empty line is skipped, but a line holding only "" is a record with one empty field,
        // which is why quoting is remembered for the record.
        const bool blank = m_record.size() == 1 && m_record.first().isEmpty() && !m_recordQuoted;
        if (!blank)
            m_records.append(m_record);
        m_record.clear();
        m_recordQuoted = false;
    }

    static std::nullopt_t fail(QString* error, const QString& message)
    {
        if (error)
            *error = message;
        return std::nullopt;
    }

    const QString& m_text;
    const QChar m_separator;
    QList<QStringList> m_records;
    QStringList m_record;
    QString m_field;
    bool m_inQuotes = false;
    bool m_fieldQuoted = false;
    bool m_recordQuoted = false;
    bool m_afterClosingQuote = false;
    int m_line = 1;
    int m_quoteLine = 1;
};
} // namespace

ZRCSVDocument::ZRCSVDocument(const QStringList& header, QChar separator)
    : m_header(header)
    , m_separator(separator)
{
}

std::optional<ZRCSVDocument> ZRCSVDocument::fromText(const QString& text, bool headerless, QChar separator, QString* error)
{
    std::optional<QList<QStringList>> records = Parser(text, separator).parse(error);
    if (!records)
        return std::nullopt;
    ZRCSVDocument document({}, separator);
    // Blank lines were already dropped, so the header is the first line with content.
    if (!headerless && !records->isEmpty())
        document.m_header = records->takeFirst();
    document.m_records = std::move(*records);
    return document;
}

std::optional<ZRCSVDocument> ZRCSVDocument::fromFile(const QString& path, bool headerless, QChar separator, QString* error, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // One byte beyond the limit is enough to detect an oversized file without reading all of it.
    const QByteArray data = file.read(maxSize + 1);
    if (data.size() > maxSize) {
        if (error)
            *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize);
        return std::nullopt;
    }
    // A byte order mark selects the encoding; without one the data is taken as UTF-8.
    QStringDecoder decoder(QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8));
    return fromText(decoder.decode(data), headerless, separator, error);
}

QList<ZRCSVDocument::Row> ZRCSVDocument::rows() const
{
    QList<Row> rows;
    rows.reserve(m_records.size());
    for (const QStringList& record : m_records) {
        Row row;
        // Fields beyond the header are left out, and columns a short record lacks are absent from
        // its row. If a header name repeats, its first column wins. Without a header each row is
        // empty.
        for (qsizetype column = 0; column < qMin(record.size(), m_header.size()); ++column)
            if (!row.contains(m_header.at(column)))
                row.insert(m_header.at(column), record.at(column));
        rows.append(row);
    }
    return rows;
}

void ZRCSVDocument::appendRow(const Row& row)
{
    QStringList record;
    // Fields follow header order; a missing name gives an empty field and names outside the header
    // are ignored.
    for (const QString& name : std::as_const(m_header))
        record.append(row.value(name));
    m_records.append(record);
}

QString ZRCSVDocument::line(const QStringList& fields) const
{
    // A lone empty field is quoted, or it would read back as a blank line.
    if (fields.size() == 1 && fields.first().isEmpty())
        return QStringLiteral("\"\"\r\n");
    QStringList written;
    for (const QString& field : fields) {
        // Quotes are added only where reading back would split or alter the field, so a"b is
        // written as "a""b".
        const bool needsQuotes = field.contains(m_separator) || field.contains(quote) || field.contains(u'\r') || field.contains(u'\n');
        written.append(needsQuotes ? quote + QString(field).replace(quote, QStringLiteral("\"\"")) + quote : field);
    }
    return written.join(m_separator) + QStringLiteral("\r\n");
}

QString ZRCSVDocument::text() const
{
    // Without a header no header line is written, so such text must be read back as headerless.
    QString text = m_header.isEmpty() ? QString() : line(m_header);
    for (const QStringList& record : m_records)
        text += line(record);
    return text;
}

bool ZRCSVDocument::writeToFile(const QString& path, QString* error) const
{
    return ZRAtomicFile::write(path, text().toUtf8(), error);
}
