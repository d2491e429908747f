#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// An HLS playlist: a master playlist (variants and alternative renditions) or a media
// playlist (segments). Links are resolved against the playlist's own address.
class ZRHLSPlaylist {
public:
    struct ByteRange {
        qint64 length = 0;
        qint64 offset = 0;
        friend bool operator==(const ByteRange&, const ByteRange&) = default;
    };

    struct Key {
        enum class Method { AES128, SampleAES, Other };
        Method method = Method::AES128;
        QUrl uri;
        std::optional<QByteArray> iv; // 16 bytes; none: the segment's sequence number
        QString keyFormat;
        friend bool operator==(const Key&, const Key&) = default;
    };

    struct Map {
        QUrl uri;
        std::optional<ByteRange> byteRange;
        friend bool operator==(const Map&, const Map&) = default;
    };

    struct Segment {
        QUrl uri;
        double duration = 0;
        qint64 sequenceNumber = 0;
        std::optional<ByteRange> byteRange;
        std::optional<Key> key;       // none: not encrypted
        std::optional<Map> map;       // the initialisation section the segment needs
        bool discontinuity = false;   // timestamps or format change before this segment
    };

    struct Variant {
        QUrl uri;
        qint64 bandwidth = 0;
        qint64 averageBandwidth = 0;
        int width = 0;
        int height = 0;
        double frameRate = 0;
        QStringList codecs;
        QString audioGroup;
        QString subtitlesGroup;
    };

    // An #EXT-X-MEDIA entry; without a link it is carried inside the variants.
    struct Rendition {
        QString type;                 // "AUDIO", "VIDEO", "SUBTITLES", "CLOSED-CAPTIONS"
        QString groupID;
        QString name;
        QString language;
        QUrl uri;
        bool isDefault = false;
    };

    bool isMaster = false;
    QList<Variant> variants;
    QList<Rendition> renditions;

    double targetDuration = 0;
    qint64 mediaSequence = 0;
    bool hasEndList = false;
    QString playlistType;             // "VOD", "EVENT" or empty
    QList<Segment> segments;

    // A key system other than plain AES-128 is named: the media cannot be saved.
    bool isProtected = false;
    // A byte range is malformed or runs past the largest offset: the stream cannot be read right.
    bool hasBadByteRange = false;

    bool isLive() const { return !isMaster && !hasEndList && playlistType != QLatin1String("VOD"); }
    double totalDuration() const;

    // No value when the text is no playlist (no #EXTM3U first line).
    static std::optional<ZRHLSPlaylist> parse(const QByteArray& text, const QUrl& playlistURL);
    // The IV used when a key names none: the sequence number, big-endian, in 16 bytes.
    static QByteArray sequenceIV(qint64 sequenceNumber);
};
