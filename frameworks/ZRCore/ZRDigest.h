#pragma once

#include <QByteArray>
#include <QString>

// MD5 as 32 lower-case hexadecimal digits; for checksums in reports, never for security.
QString md5Digest(const QByteArray& data);
// Of the text's UTF-8 bytes.
QString md5Digest(const QString& text);
