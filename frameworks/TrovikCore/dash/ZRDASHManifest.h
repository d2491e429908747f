#pragma once

#include "TrovikCore/hls/ZRHLSPlaylist.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// A DASH manifest (MPD) as far as saving it needs: its periods and, in each, the
// representations with the segments they are made of. Segments come from SegmentTemplate
// ($Number$, $Time$, $RepresentationID$, $Bandwidth$, with widths; with or without a
// SegmentTimeline), SegmentList or SegmentBase (whose index, a sidx box, is read later);
// BaseURL is followed at every level.
struct ZRDASHManifest {
    // A representation beyond this many segments is refused, as a playlist would be.
    static constexpr qint64 segmentLimit = 200000;

    enum class ContentType { Video, Audio, Muxed, Text, Other };

    struct Representation {
        QString id;
        ContentType type = ContentType::Other;
        QString mimeType;
        QString codecs;
        QString language;
        QString label;
        int width = 0;
        int height = 0;
        qint64 bandwidth = 0;
        QUrl baseURL;
        // In playing order, numbered so that a reloaded live manifest numbers a segment the same
        // (by its time in a timeline, its number in a template). Empty while indexRange still has to be read.
        QList<ZRHLSPlaylist::Segment> segments;
        std::optional<ZRHLSPlaylist::ByteRange> indexRange;     // SegmentBase
        std::optional<ZRHLSPlaylist::Map> initialization;       // SegmentBase's own
    };

    struct Period {
        QString id;
        double start = 0;
        std::optional<double> duration;
        QList<Representation> representations;
    };

    bool isProtected = false;          // a key system is named: cannot be saved
    bool isLive = false;               // type="dynamic"
    bool hasTooManySegments = false;
    std::optional<double> duration;    // seconds, from mediaPresentationDuration
    std::optional<double> minimumUpdatePeriod;   // how often a live manifest is to be read again
    QList<Period> periods;

    // The length of the whole presentation: its duration, else the periods'.
    std::optional<double> totalDuration() const;

    // No value when the bytes are not an MPD document. A live template without a timeline names
    // the segments available at `now` (within the time-shift buffer).
    static std::optional<ZRDASHManifest> parse(const QByteArray& manifest, const QUrl& manifestURL = {},
        const QDateTime& now = QDateTime::currentDateTimeUtc());
    // "$Number%05d$" and the like filled in.
    static QString expandTemplate(const QString& pattern, const QString& representationID, qint64 bandwidth, qint64 number, qint64 time);
};
