#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

// Fragmented MP4 text segments written by hand, as packagers cut WebVTT ("wvtt") and TTML
// ("stpp") tracks: an initialisation section naming the time scale, and segments of samples.
namespace TextSegmentFixtures {

inline QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray be64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray box(const char* type, const QByteArray& payload) { return be32(quint32(8 + payload.size())) + type + payload; }

inline QByteArray initialization(quint32 timescale)
{
    const QByteArray mdhd = box("mdhd", be32(0) + be32(0) + be32(0) + be32(timescale) + be32(0) + be32(0));
    return box("ftyp", QByteArray("iso6\0\0\0\0iso6", 12)) + box("moov", box("trak", box("mdia", mdhd)));
}

struct Sample {
    quint32 duration;
    QByteArray data;
};

// One moof and its mdat; the samples start at `decodeTime` on the track's clock.
inline QByteArray segment(quint64 decodeTime, const QList<Sample>& samples)
{
    QByteArray entries;
    QByteArray data;
    for (const Sample& sample : samples) {
        entries += be32(sample.duration) + be32(quint32(sample.data.size()));
        data += sample.data;
    }
    const auto moof = [&](quint32 dataOffset) {
        const QByteArray tfhd = box("tfhd", be32(0x020000) + be32(1));
        const QByteArray tfdt = box("tfdt", be32(0x01000000) + be64(decodeTime));
        const QByteArray trun = box("trun", be32(0x000301) + be32(quint32(samples.size())) + be32(dataOffset) + entries);
        return box("moof", box("mfhd", be32(0) + be32(1)) + box("traf", tfhd + tfdt + trun));
    };
    const quint32 offset = quint32(moof(0).size() + 8);
    return box("styp", QByteArray("msdh\0\0\0\0msdh", 12)) + moof(offset) + box("mdat", data);
}

// A WebVTT sample: one cue, or an empty stretch without one.
inline QByteArray cue(const QByteArray& text, const QByteArray& settings = {})
{
    return box("vttc", (settings.isEmpty() ? QByteArray() : box("sttg", settings)) + box("payl", text));
}
inline QByteArray noCue() { return box("vtte", {}); }

inline QByteArray ttml(const QByteArray& paragraphs)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tt xmlns=\"http://www.w3.org/ns/ttml\" "
           "xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" ttp:tickRate=\"10000000\"><body><div>"
        + paragraphs + "</div></body></tt>";
}

} // namespace TextSegmentFixtures
