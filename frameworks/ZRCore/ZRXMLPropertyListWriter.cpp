#include "ZRCore/ZRXMLPropertyListWriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QLocale>
#include <cmath>

std::optional<QByteArray> ZRXMLPropertyListWriter::write(const QVariant& root, QString* error)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    m_writer.setDevice(&buffer);
    m_writer.setAutoFormatting(true);
    m_writer.setAutoFormattingIndent(-1);
    m_writer.writeStartDocument();
    m_writer.writeDTD(QStringLiteral(
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    m_writer.writeStartElement(QStringLiteral("plist"));
    m_writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    const bool written = value(root);
    m_writer.writeEndDocument();
    if (written && m_writer.hasError())
        m_error = QStringLiteral("Text that XML cannot hold");
    if (!written || m_writer.hasError()) {
        if (error)
            *error = m_error;
        return std::nullopt;
    }
    data.append('\n');
    return data;
}

namespace {
QString realText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("nan");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}
} // namespace

bool ZRXMLPropertyListWriter::value(const QVariant& item)
{
    switch (item.typeId()) {
    case QMetaType::QVariantMap: {
        m_writer.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = item.toMap();
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            m_writer.writeTextElement(QStringLiteral("key"), entry.key());
            if (!value(entry.value()))
                return false;
        }
        m_writer.writeEndElement();
        return true;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        m_writer.writeStartElement(QStringLiteral("array"));
        for (const QVariant& element : item.toList())
            if (!value(element))
                return false;
        m_writer.writeEndElement();
        return true;
    }
    case QMetaType::QString:
        m_writer.writeTextElement(QStringLiteral("string"), item.toString());
        return true;
    case QMetaType::Bool:
        m_writer.writeEmptyElement(item.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        m_writer.writeTextElement(QStringLiteral("integer"), QString::number(item.toLongLong()));
        return true;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        m_writer.writeTextElement(QStringLiteral("integer"), QString::number(item.toULongLong()));
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        m_writer.writeTextElement(QStringLiteral("real"), realText(item.toDouble()));
        return true;
    case QMetaType::QDateTime:
        m_writer.writeTextElement(QStringLiteral("date"), item.toDateTime().toUTC().toString(Qt::ISODate));
        return true;
    case QMetaType::QByteArray:
        m_writer.writeTextElement(QStringLiteral("data"), QString::fromLatin1(item.toByteArray().toBase64()));
        return true;
    default:
        m_error = QStringLiteral("A property list cannot hold a value of type %1")
                      .arg(QString::fromLatin1(item.metaType().name() ? item.metaType().name() : "null"));
        return false;
    }
}
