/*
 * Sends data to the binary or the XML reader by its first eight bytes, with the size limit checked
 * before either starts. Reading a file ends in the same read, so both routes keep the same limits.
 * Writing encodes the whole value in memory first, so one that cannot be encoded never touches the
 * file.
 */
#include "ZRCore/ZRPropertyList.h"

#include "ZRCore/ZRAtomicFile.h"
#include "ZRCore/ZRBinaryPropertyListReader.h"
#include "ZRCore/ZRXMLPropertyListReader.h"
#include "ZRCore/ZRXMLPropertyListWriter.h"

#include <QFile>

namespace {
const QByteArray binaryMagic = QByteArrayLiteral("bplist00");
}

bool ZRPropertyList::isBinary(const QByteArray& data) { return data.startsWith(binaryMagic); }

ZRPropertyList::Result ZRPropertyList::read(const QByteArray& data, const Limits& limits)
{
    if (data.size() > limits.maxInputSize)
        return Result::failure(QStringLiteral("Property list is larger than %1 bytes").arg(limits.maxInputSize));
    if (isBinary(data))
        return ZRBinaryPropertyListReader(data, limits).read();
    // Whatever lacks the exact header lands here, "bplist01" included, and has to parse as XML.
    return ZRXMLPropertyListReader(data, limits).read();
}

ZRPropertyList::Result ZRPropertyList::readFile(const QString& path, const Limits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    // One byte past the limit is enough to tell that the file is too large.
    const QByteArray data = file.read(limits.maxInputSize + 1);
    // A failed read can look like a short or empty file; only the error state tells them apart.
    if (file.error() != QFileDevice::NoError)
        return Result::failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // With a limit of 100, a larger file arrives as 101 bytes and is refused by the size check
    // there.
    return read(data, limits);
}

std::optional<QByteArray> ZRPropertyList::xmlData(const QVariant& root, QString* error)
{
    return ZRXMLPropertyListWriter().write(root, error);
}

bool ZRPropertyList::writeXMLFile(const QString& path, const QVariant& root, QString* error)
{
    const std::optional<QByteArray> data = xmlData(root, error);
    if (!data)
        return false;
    return ZRAtomicFile::write(path, *data, error);
}
