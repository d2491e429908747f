/*
 * Reads timed samples out of fragmented MP4 by walking its boxes. Everything rests on spans(),
 * which lists the boxes of a stretch as offsets already checked against its bounds; child() and
 * timescaleOf() descend through them. read() needs a timescale first, then takes each "moof" in
 * turn, combining its defaults with the per-sample table to cut samples from the data. Damaged
 * input shortens the result instead of raising an error.
 */
#include "TrovikCore/dash/ZRDASHTextSamples.h"

#include <QtEndian>
#include <optional>

namespace {

// More samples than this in one segment is no subtitle track.
constexpr qint64 sampleLimit = 100000;

// Offsets into the buffer that was scanned, so a span is meaningful only with that same buffer.
struct Span {
    QByteArray type;
    qsizetype start = 0;     // of the box
    qsizetype payload = 0;
    qsizetype end = 0;
};

quint32 read32(const QByteArray& data, qsizetype at) { return qFromBigEndian<quint32>(data.constData() + at); }
quint64 read64(const QByteArray& data, qsizetype at) { return qFromBigEndian<quint64>(data.constData() + at); }

// The boxes between `from` and `to`; stops at the first that does not fit.
QList<Span> spans(const QByteArray& data, qsizetype from, qsizetype to)
{
    QList<Span> found;
    qsizetype at = from;
    while (at + 8 <= to) {
        quint64 size = read32(data, at);
        qsizetype header = 8;
        // A size of 1 means the real one follows as 64 bits, making the header 16 bytes; 0 means
        // the box runs to the end of the stretch.
        if (size == 1) {
            if (at + 16 > to)
                break;
            size = read64(data, at + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - at);
        }
        // A size smaller than the header could stall the loop, and one past the end would let
        // callers read outside the stretch.
        if (size < quint64(header) || size > quint64(to - at))
            break;
        found.append({ data.mid(at + 4, 4), at, at + header, at + qsizetype(size) });
        at += qsizetype(size);
    }
    return found;
}

std::optional<Span> child(const QByteArray& data, const Span& parent, const char* type, qsizetype skip = 0)
{
    for (const Span& span : spans(data, parent.payload + skip, parent.end))
        if (span.type == type)
            return span;
    return std::nullopt;
}

// Follows moov, trak, mdia and mdhd for the first track. Zero stands for not found, which read()
// tests before dividing.
quint32 timescaleOf(const QByteArray& data)
{
    for (const Span& top : spans(data, 0, data.size())) {
        if (top.type != "moov")
            continue;
        const std::optional<Span> track = child(data, top, "trak");
        const std::optional<Span> media = track ? child(data, *track, "mdia") : std::nullopt;
        const std::optional<Span> header = media ? child(data, *media, "mdhd") : std::nullopt;
        if (!header)
            return 0;
        const bool wide = header->payload < header->end && quint8(data.at(header->payload)) == 1;
        // Version and flags take 4 bytes, then two times of 4 bytes each, or 8 each in version 1:
        // 4 + 8 = 12 or 4 + 16 = 20.
        const qsizetype at = header->payload + (wide ? 20 : 12);
        return at + 4 <= header->end ? read32(data, at) : 0;
    }
    return 0;
}

} // namespace

bool ZRDASHTextSamples::looksLikeMP4(const QByteArray& data)
{
    // Only the type at bytes 4 to 7 is compared. A file starting "WEBVTT" has "TT" there and does
    // not match.
    static const QList<QByteArray> types { "ftyp", "styp", "moov", "moof", "sidx", "emsg", "free", "prft" };
    return data.size() >= 8 && types.contains(data.mid(4, 4));
}

QList<ZRDASHTextSamples::Box> ZRDASHTextSamples::boxesIn(const QByteArray& data)
{
    QList<Box> boxes;
    for (const Span& span : spans(data, 0, data.size()))
        boxes.append({ span.type, data.mid(span.payload, span.end - span.payload) });
    return boxes;
}

QList<ZRDASHTextSamples::Sample> ZRDASHTextSamples::read(const QByteArray& initialization, const QByteArray& segment)
{
    // A self-contained file carries its own "moov"; otherwise the separate initialization section
    // supplies the timescale.
    quint32 timescale = timescaleOf(segment);
    if (timescale == 0)
        timescale = timescaleOf(initialization);
    if (timescale == 0)
        return {};
    QList<Sample> samples;
    const QList<Span> top = spans(segment, 0, segment.size());
    for (qsizetype index = 0; index < top.size(); ++index) {
        const Span& moof = top.at(index);
        if (moof.type != "moof")
            continue;
        const std::optional<Span> traf = child(segment, moof, "traf");
        const std::optional<Span> tfhd = traf ? child(segment, *traf, "tfhd") : std::nullopt;
        if (!tfhd || tfhd->end - tfhd->payload < 8)
            continue;
        const quint32 headerFlags = read32(segment, tfhd->payload) & 0xffffff;
        qsizetype cursor = tfhd->payload + 8;
        // Optional fields are packed in flag order, so the calls below must keep that order. An
        // absent field leaves the cursor alone; one cut off by the box's end reads as 0.
        const auto field = [&](quint32 flag, int width) -> std::optional<quint64> {
            if (!(headerFlags & flag))
                return std::nullopt;
            if (cursor + width > tfhd->end)
                return 0;
            const quint64 value = width == 8 ? read64(segment, cursor) : read32(segment, cursor);
            cursor += width;
            return value;
        };
        const std::optional<quint64> baseOffset = field(0x1, 8);
        // Called only to move the cursor: with flags 0x2 and 0x8 set, the duration lies 4 bytes
        // further on.
        field(0x2, 4);
        const quint32 defaultDuration = quint32(field(0x8, 4).value_or(0));
        const quint32 defaultSize = quint32(field(0x10, 4).value_or(0));
        quint64 time = 0;
        if (const std::optional<Span> tfdt = child(segment, *traf, "tfdt"); tfdt && tfdt->end - tfdt->payload >= 8) {
            const bool wide = quint8(segment.at(tfdt->payload)) == 1;
            time = wide && tfdt->end - tfdt->payload >= 12 ? read64(segment, tfdt->payload + 4) : read32(segment, tfdt->payload + 4);
        }
        const std::optional<Span> trun = child(segment, *traf, "trun");
        if (!trun || trun->end - trun->payload < 8)
            continue;
        const quint32 runFlags = read32(segment, trun->payload) & 0xffffff;
        const quint32 count = read32(segment, trun->payload + 4);
        qsizetype entry = trun->payload + 8;
        // Without an explicit offset the samples start in the "mdat" right after this box, or
        // failing that at the box's end.
        qint64 dataAt = index + 1 < top.size() && top.at(index + 1).type == "mdat" ? top.at(index + 1).payload : moof.end;
        if (runFlags & 0x1) {
            if (entry + 4 > trun->end)
                continue;
            const qint64 base = baseOffset ? qint64(qMin<quint64>(*baseOffset, quint64(segment.size()))) : moof.start;
            // The offset is signed and counts from the base: a "moof" at 100 with offset 208 puts
            // the data at 308. The range test in the loop catches a result outside the segment.
            dataAt = base + qint32(read32(segment, entry));
            entry += 4;
        }
        if (runFlags & 0x4)
            entry += 4;
        // Four bytes for each field present: flags 0x300 give 8, so 10 samples need 80 bytes.
        const int entrySize = 4 * (((runFlags & 0x100) != 0) + ((runFlags & 0x200) != 0) + ((runFlags & 0x400) != 0) + ((runFlags & 0x800) != 0));
        // Guards the unchecked reads below. With an entry size of 0 the box does not bound the
        // count, so the limit has to.
        if (count > sampleLimit || entry + qint64(count) * entrySize > trun->end)
            continue;
        for (quint32 sample = 0; sample < count; ++sample) {
            quint32 duration = defaultDuration;
            quint32 size = defaultSize;
            if (runFlags & 0x100) {
                duration = read32(segment, entry);
                entry += 4;
            }
            if (runFlags & 0x200) {
                size = read32(segment, entry);
                entry += 4;
            }
            // Sample flags and composition offset are stepped over, so the times reported are
            // decode times.
            entry += ((runFlags & 0x400) ? 4 : 0) + ((runFlags & 0x800) ? 4 : 0);
            // Ends this run but keeps the samples already read, and later fragments are still
            // tried.
            if (dataAt < 0 || dataAt + qint64(size) > segment.size())
                break;
            samples.append({ double(time) / timescale, double(duration) / timescale, segment.mid(dataAt, size) });
            // Time advances in whole ticks, so rounding does not build up: at timescale 1000, 5000
            // plus 2000 puts the next sample at 7 s.
            dataAt += size;
            time += duration;
        }
    }
    return samples;
}
