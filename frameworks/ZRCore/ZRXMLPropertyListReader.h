#pragma once

#include "ZRCore/ZRPropertyList.h"

#include <QXmlStreamReader>

// Decodes an XML property list. A document type is allowed (the usual one names the plist
// DTD), but one that declares entities is refused, so no entity is ever expanded.
class ZRXMLPropertyListReader {
public:
    ZRXMLPropertyListReader(const QByteArray& data, const ZRPropertyList::Limits& limits);
    ZRPropertyList::Result read();

private:
    std::optional<QVariant> value(int depth);
    std::optional<QVariant> dictionary(int depth);
    std::optional<QVariant> array(int depth);
    std::optional<QVariant> scalar();
    bool readToRoot();
    std::optional<QString> text();
    std::nullopt_t fail(const QString& reason);

    QXmlStreamReader m_reader;
    const ZRPropertyList::Limits m_limits;
    qint64 m_valueCount = 0;
    QString m_error;
};
