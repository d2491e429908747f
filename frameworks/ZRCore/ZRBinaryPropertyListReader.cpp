/*
 * Turns a binary property list into a QVariant tree. read first validates the trailer, which gives
 * the offset table, the field sizes and the top object, then decodes recursively from that object:
 * object finds an entry through the offset table, decodeAt interprets its marker, and container
 * calls object again for its children. Finished objects are remembered by index. The first failure
 * ends the whole read and its message is the one reported.
 */
#include "ZRCore/ZRBinaryPropertyListReader.h"

#include <QDateTime>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {
constexpr qint64 headerSize = 8;
constexpr qint64 trailerSize = 32;

// The high four bits of an object's first byte; the low four carry a size, a length or a simple
// value. For example 0x53 is an ASCII string of three characters and 0xD2 a dictionary of two
// pairs.
enum Marker : quint8 {
    Simple = 0x0,
    Integer = 0x1,
    Real = 0x2,
    Date = 0x3,
    Data = 0x4,
    ASCIIString = 0x5,
    UnicodeString = 0x6,
    Array = 0xA,
    Dictionary = 0xD,
};

// Binary dates count seconds from the first instant of 2001 (UTC).
const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}
} // namespace

// The bytes are held by reference, so the caller must keep them alive and unchanged until read
// returns.
ZRBinaryPropertyListReader::ZRBinaryPropertyListReader(const QByteArray& data, const ZRPropertyList::Limits& limits)
    : m_data(data)
    , m_limits(limits)
{
}

ZRPropertyList::Result ZRBinaryPropertyListReader::read()
{
    if (!readTrailer())
        return ZRPropertyList::Result::failure(m_error);
    const std::optional<Decoded> root = object(m_topObject, 0);
    if (!root)
        return ZRPropertyList::Result::failure(m_error);
    return { root->value, QString() };
}

std::nullopt_t ZRBinaryPropertyListReader::fail(const QString& reason)
{
    // Callers up the chain may fail again with a broader message; keeping the first one preserves
    // the actual cause.
    if (m_error.isEmpty())
        m_error = QStringLiteral("Damaged binary property list: ") + reason;
    return std::nullopt;
}

// True when count items of unit bytes lie between the header and the offset table. With the table
// at 100, position 90 and unit 4, 10 / 4 leaves room for two items. The unit must not be zero.
bool ZRBinaryPropertyListReader::fits(qint64 position, quint64 count, int unit) const
{
    // Division instead of multiplication, so that a huge count cannot overflow.
    return position >= headerSize && position <= m_tableOffset
        && count <= quint64(m_tableOffset - position) / quint64(unit);
}

// Reads a big-endian number, so the bytes 01 02 give 258. Several callers dereference the result
// without testing it, which is valid only because they have checked the range beforehand.
std::optional<quint64> ZRBinaryPropertyListReader::unsignedAt(qint64 position, int size) const
{
    if (size < 1 || size > 8 || position < 0 || position > m_data.size() - size)
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(m_data.at(position + i));
    return value;
}

bool ZRBinaryPropertyListReader::readTrailer()
{
    // Header, trailer and at least one more byte: 41 bytes. The unchecked trailer reads below
    // depend on this test.
    if (m_data.size() < headerSize + trailerSize + 1) {
        fail(QStringLiteral("too short"));
        return false;
    }
    const qint64 trailer = m_data.size() - trailerSize;
    m_offsetSize = quint8(m_data.at(trailer + 6));
    m_referenceSize = quint8(m_data.at(trailer + 7));
    m_objectCount = *unsignedAt(trailer + 8, 8);
    m_topObject = *unsignedAt(trailer + 16, 8);
    const quint64 tableOffset = *unsignedAt(trailer + 24, 8);

    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8) {
        fail(QStringLiteral("invalid offset or reference size"));
        return false;
    }
    // Limits the table before any object is decoded; an empty table has no top object to start
    // from.
    if (m_objectCount == 0 || m_objectCount > quint64(m_limits.maxObjects)) {
        fail(QStringLiteral("object count %1 out of range").arg(m_objectCount));
        return false;
    }
    if (m_topObject >= m_objectCount) {
        fail(QStringLiteral("top object outside the object table"));
        return false;
    }
    // The order matters: the subtraction is evaluated only once the table is known to start no
    // later than the trailer. With the trailer at 200, the table at 180 and two-byte offsets, at
    // most ten objects fit. Passing this test is what lets object read the table slot of any index
    // below the count.
    if (tableOffset < quint64(headerSize) || tableOffset > quint64(trailer)
        || m_objectCount > quint64(trailer - qint64(tableOffset)) / quint64(m_offsetSize)) {
        fail(QStringLiteral("offset table outside the data"));
        return false;
    }
    m_tableOffset = qint64(tableOffset);
    return true;
}

std::optional<ZRBinaryPropertyListReader::Decoded> ZRBinaryPropertyListReader::object(quint64 index, int enclosing)
{
    if (index >= m_objectCount)
        return fail(QStringLiteral("reference %1 outside the object table").arg(index));
    if (const auto found = m_decoded.constFind(index); found != m_decoded.constEnd()) {
        // A shared object may be met again deeper down than where it was decoded, so its height is
        // tested anew. With a limit of 10, height 3 is accepted inside 7 containers but refused
        // inside 8.
        if (enclosing + found->height > m_limits.maxDepth)
            return fail(QStringLiteral("nested deeper than %1 levels").arg(m_limits.maxDepth));
        return *found;
    }
    // An index is in this set only while its own children are being decoded, so meeting it again
    // means a cycle that would recurse without end.
    if (m_inProgress.contains(index))
        return fail(QStringLiteral("object %1 contains itself").arg(index));

    const quint64 offset = *unsignedAt(m_tableOffset + qint64(index) * m_offsetSize, m_offsetSize);
    if (offset < quint64(headerSize) || offset >= quint64(m_tableOffset))
        return fail(QStringLiteral("object %1 starts outside the data").arg(index));

    m_inProgress.insert(index);
    std::optional<Decoded> decoded = decodeAt(qint64(offset), enclosing);
    m_inProgress.remove(index);
    if (decoded)
        m_decoded.insert(index, *decoded);
    return decoded;
}

// Returns the length held in the marker, or reads the integer that follows and moves position past
// it. For the bytes 5F 10 14 the low bits are 0xF, 10 announces a one-byte integer, the length is
// 20 and position advances by two.
std::optional<quint64> ZRBinaryPropertyListReader::length(qint64& position, int info)
{
    if (info != 0xF)
        return quint64(info);
    // Longer lengths follow as an integer object of 1, 2, 4 or 8 bytes.
    if (position >= m_tableOffset || quint8(m_data.at(position)) >> 4 != Integer)
        return fail(QStringLiteral("invalid length"));
    const int size = 1 << (quint8(m_data.at(position)) & 0xF);
    if (size > 8 || !fits(position + 1, 1, size))
        return fail(QStringLiteral("invalid length"));
    const quint64 value = *unsignedAt(position + 1, size);
    position += 1 + size;
    return value;
}

// The size is two to the power of info. One, two and four byte values are unsigned while eight
// byte values are signed, so a single FF is 255 but eight of them are -1.
std::optional<QVariant> ZRBinaryPropertyListReader::integer(qint64 position, int info)
{
    if (info > 4)
        return fail(QStringLiteral("invalid integer size"));
    const int size = 1 << info;
    if (!fits(position, 1, size))
        return fail(QStringLiteral("integer outside the data"));
    if (size <= 4)
        return QVariant(qint64(*unsignedAt(position, size)));
    if (size == 8)
        return QVariant(qint64(*unsignedAt(position, 8)));
    // 16 bytes: written for values above the signed 64-bit range.
    const quint64 high = *unsignedAt(position, 8);
    const quint64 low = *unsignedAt(position + 8, 8);
    if (high == 0)
        return low > quint64(std::numeric_limits<qint64>::max()) ? QVariant(low) : QVariant(qint64(low));
    // The upper half is only sign extension here, so the lower half alone holds the negative
    // value.
    if (high == ~quint64(0) && qint64(low) < 0)
        return QVariant(qint64(low));
    return fail(QStringLiteral("integer too large"));
}

std::optional<ZRBinaryPropertyListReader::Decoded> ZRBinaryPropertyListReader::decodeAt(qint64 offset, int enclosing)
{
    const quint8 marker = quint8(m_data.at(offset));
    const quint8 type = marker >> 4;
    const int info = marker & 0xF;
    qint64 position = offset + 1;

    switch (type) {
    case Simple:
        if (info == 0x8 || info == 0x9)
            return Decoded { QVariant(info == 0x9), 0, 1 };
        // Both the null and the fill marker become an invalid QVariant.
        if (info == 0x0 || info == 0xF)
            return Decoded { QVariant(), 0, 1 };
        break;
    case Integer:
        if (const std::optional<QVariant> value = integer(position, info))
            return Decoded { *value, 0, 1 };
        return std::nullopt;
    case Real:
        if (info == 2 && fits(position, 1, 4)) {
            const float value = qFromBigEndian<float>(m_data.constData() + position);
            return Decoded { QVariant(double(value)), 0, 1 };
        }
        if (info == 3 && fits(position, 1, 8))
            return Decoded { QVariant(qFromBigEndian<double>(m_data.constData() + position)), 0, 1 };
        return fail(QStringLiteral("invalid real"));
    case Date:
        if (info == 3 && fits(position, 1, 8)) {
            const double seconds = qFromBigEndian<double>(m_data.constData() + position);
            // Years the XML form can also hold, so every list read can be written again.
            if (std::isfinite(seconds) && std::fabs(seconds) < 1e14) {
                // The bound just tested keeps the product below 1e17, well within 64 bits. A value
                // of 86400 gives 2 January 2001.
                const QDateTime date = referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
                if (date.date().year() >= 1 && date.date().year() <= 9999)
                    return Decoded { QVariant(date), 0, 1 };
            }
        }
        return fail(QStringLiteral("invalid date"));
    case Data:
    case ASCIIString:
    case UnicodeString: {
        const std::optional<quint64> count = length(position, info);
        // The count is in characters, not bytes: three UTF-16 units take six bytes.
        const int unit = type == UnicodeString ? 2 : 1;
        if (!count || !fits(position, *count, unit))
            return fail(QStringLiteral("text or data outside the data"));
        const char* bytes = m_data.constData() + position;
        if (type == Data)
            return Decoded { QVariant(QByteArray(bytes, qsizetype(*count))), 0, 1 };
        if (type == ASCIIString)
            return Decoded { QVariant(QString::fromLatin1(bytes, qsizetype(*count))), 0, 1 };
        // The loop below must write each position, as the string starts out uninitialized.
        QString text(qsizetype(*count), Qt::Uninitialized);
        for (quint64 i = 0; i < *count; ++i)
            text[qsizetype(i)] = QChar(qFromBigEndian<quint16>(bytes + 2 * i));
        return Decoded { QVariant(text), 0, 1 };
    }
    case Array:
    case Dictionary: {
        const std::optional<quint64> count = length(position, info);
        if (!count)
            return std::nullopt;
        return container(type, position, *count, enclosing);
    }
    default:
        break;
    }
    return fail(QStringLiteral("unsupported object type 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
}

std::optional<ZRBinaryPropertyListReader::Decoded> ZRBinaryPropertyListReader::container(
    quint8 type, qint64 position, quint64 count, int enclosing)
{
    // Tested before descending, which also bounds the recursion of object, decodeAt and container.
    if (enclosing + 1 > m_limits.maxDepth)
        return fail(QStringLiteral("nested deeper than %1 levels").arg(m_limits.maxDepth));
    const quint64 references = type == Dictionary ? 2 : 1;
    // The first test keeps the doubling for dictionaries from overflowing.
    if (count > quint64(m_tableOffset) || !fits(position, count * references, m_referenceSize))
        return fail(QStringLiteral("container references outside the data"));

    // A dictionary stores all its key references first and then the values, so with two pairs the
    // keys are slots 0 and 1 and the values slots 2 and 3. The fits test above covers each slot
    // read here.
    auto child = [&](quint64 slot) { return object(*unsignedAt(position + qint64(slot) * m_referenceSize, m_referenceSize), enclosing + 1); };
    int height = 0;
    qint64 weight = 1;
    QVariantList list;
    QVariantMap map;
    for (quint64 i = 0; i < count; ++i) {
        const std::optional<Decoded> value = child(type == Dictionary ? count + i : i);
        if (!value)
            return std::nullopt;
        height = std::max(height, value->height);
        // A shared child counts at full weight each time it is referenced. Ten references to an
        // array that itself refers ten times to one string give 1 + 10 * 11 = 111 values from only
        // three stored objects. Dictionary keys are not counted.
        weight += value->weight;
        if (weight > m_limits.maxObjects)
            return fail(QStringLiteral("more than %1 values").arg(m_limits.maxObjects));
        if (type == Array) {
            list.append(value->value);
            continue;
        }
        const std::optional<Decoded> key = child(i);
        if (!key)
            return std::nullopt;
        if (key->value.typeId() != QMetaType::QString)
            return fail(QStringLiteral("dictionary key is not a string"));
        // When a key occurs twice, the later pair replaces the earlier one.
        map.insert(key->value.toString(), value->value);
    }
    return Decoded { type == Array ? QVariant(list) : QVariant(map), height + 1, weight };
}
