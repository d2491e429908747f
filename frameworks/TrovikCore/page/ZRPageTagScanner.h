#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A tolerant reader of HTML tags: names and attribute names in lower case, values
// with or without quotes and with character references decoded. Comments are skipped;
// the contents of <script>, <style> and <title> are kept as text on their opening tag
// instead of being read as markup. No tree is built.
class ZRPageTagScanner {
public:
    struct Tag {
        QString name;
        QHash<QString, QString> attributes;
        bool isClosing = false;
        QString text; // raw contents of script, style and title elements

        QString attribute(const QString& attributeName) const { return attributes.value(attributeName); }
        bool hasAttribute(const QString& attributeName) const { return attributes.contains(attributeName); }
    };

    // Pages larger than this are read only up to it.
    static constexpr qsizetype maximumInputSize = 8 * 1024 * 1024;

    static QList<Tag> scan(const QByteArray& html);
    static QString decodeEntities(QStringView text);
};
