/*
 * Text is hashed as its UTF-8 bytes, so both overloads agree on the same content.
 */
#include "ZRCore/ZRDigest.h"

#include <QCryptographicHash>

QString md5Digest(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString md5Digest(const QString& text) { return md5Digest(text.toUtf8()); }
