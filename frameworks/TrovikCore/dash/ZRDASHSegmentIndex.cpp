/*
 * Turns the bytes of an index range into consecutive byte ranges with durations in seconds, all or
 * nothing: a header or reference that fails a check gives no value rather than a partial list.
 */
#include "TrovikCore/dash/ZRDASHSegmentIndex.h"

#include "TrovikCore/dash/ZRDASHManifest.h"

#include <QtEndian>
#include <limits>

namespace {

quint32 read32(const QByteArray& data, qsizetype at) { return qFromBigEndian<quint32>(data.constData() + at); }
quint64 read64(const QByteArray& data, qsizetype at) { return qFromBigEndian<quint64>(data.constData() + at); }

} // namespace

std::optional<QList<ZRDASHSegmentIndex::Entry>> ZRDASHSegmentIndex::parse(const QByteArray& data, qint64 offset)
{
    // Boxes before the index (a "styp", say) are stepped over.
    qsizetype at = 0;
    while (at + 8 <= data.size()) {
        const quint32 size = read32(data, at);
        if (data.mid(at + 4, 4) == "sidx")
            break;
        // A size below 8 cannot cover its own header, and 0 would leave this loop standing still.
        if (size < 8)
            return std::nullopt;
        at += size;
    }
    if (at + 8 > data.size())
        return std::nullopt;
    const qint64 boxSize = read32(data, at);
    if (boxSize < 32 || at + boxSize > data.size())
        return std::nullopt;
    const int version = quint8(data.at(at + 8));
    qsizetype cursor = at + 12 + 4; // version and flags, reference ID
    const quint32 timescale = read32(data, cursor);
    cursor += 4;
    quint64 firstOffset = 0;
    if (version == 0) {
        firstOffset = read32(data, cursor + 4);
        cursor += 8;
    } else {
        // Version 1 has 64-bit time and offset fields, so its fixed part is 40 bytes where version
        // 0 needs the 32 checked above.
        if (at + 40 > at + boxSize)
            return std::nullopt;
        firstOffset = read64(data, cursor + 8);
        cursor += 16;
    }
    const int referenceCount = qFromBigEndian<quint16>(data.constData() + cursor + 2);
    cursor += 4;
    // A reference takes 12 bytes: three after a version 0 header need a box of 32 + 36 = 68.
    // Checked here, the loop can read without further tests.
    if (timescale == 0 || referenceCount > ZRDASHManifest::segmentLimit || cursor + qsizetype(referenceCount) * 12 > at + boxSize)
        return std::nullopt;
    // Offsets count from the first byte after the box.
    const quint64 start = quint64(offset) + quint64(at) + quint64(boxSize) + firstOffset;
    // Half the range leaves room for the additions below: 65535 sizes under 2^31 stay under 2^47.
    if (start > quint64(std::numeric_limits<qint64>::max() / 2))
        return std::nullopt;
    qint64 position = qint64(start);
    QList<Entry> entries;
    for (int index = 0; index < referenceCount; ++index, cursor += 12) {
        const quint32 reference = read32(data, cursor);
        if (reference & 0x80000000u)
            return std::nullopt; // an index of indexes
        const qint64 size = reference & 0x7fffffffu;
        if (size <= 0)
            return std::nullopt;
        // At a timescale of 90000, 180000 ticks are 2 s. Sizes 1000 and 500 from position 868 lie
        // at 868 and 1868.
        entries.append({ { size, position }, double(read32(data, cursor + 4)) / double(timescale) });
        position += size;
    }
    return entries;
}
