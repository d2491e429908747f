#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QXmlStreamWriter>
#include <optional>

// Encodes a value as an XML property list (UTF-8, tab-indented, dictionary keys sorted).
class ZRXMLPropertyListWriter {
public:
    std::optional<QByteArray> write(const QVariant& root, QString* error);

private:
    bool value(const QVariant& item);
    void textElement(const QString& name, const QString& text);

    QXmlStreamWriter m_writer;
    QString m_error;
};
