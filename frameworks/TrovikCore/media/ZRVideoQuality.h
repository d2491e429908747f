#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// One rendition of a download: what the user picks in the quality menu.
class ZRVideoQuality {
public:
    // Stable raw values; 0 and 30 mean no known format.
    enum class Format : quint8 {
        Unknown = 0,
        MP4 = 1,
        M4A = 2,
        MP3 = 3,
        AAC = 4,
        WebM = 5,
        Opus = 6,
        Ogg = 7,
        FLV = 8,
        FLAC = 9,
        MOV = 10,
        MKV = 11,
        AVI = 12,
        TS = 13,
        ThreeGP = 14,
        WAV = 15,
        WebMAudio = 16,
        M4V = 17,
        WMV = 18,
        MPEG = 19,
        OGV = 20,
        HLS = 21,
        DASH = 22,
        JPEG = 23,
        PNG = 24,
        GIF = 25,
        SVG = 26,
        TIFF = 27,
        SRT = 28,
        WebVTT = 29,
        Other = 30,
    };

    struct TitlePart {
        QString text;
        bool isFormatBadge = false;
        friend bool operator==(const TitlePart&, const TitlePart&) = default;
    };

    // The format a file-name extension names ("mp4", "M4A"); Unknown when none does.
    static Format formatFromString(const QString& formatString);
    static QString stringValue(Format format);
    // The usual extension of files of `format`, without the dot; empty for Unknown and Other.
    static QString fileExtension(Format format);
    static bool isAudioFormat(Format format);

    Format format = Format::Unknown;
    int width = 0;
    int height = 0;
    int bitrate = 0;           // audio, kbit/s
    qint64 size = -1;          // bytes, -1 unknown
    bool isLive = false;
    QUrl url;                  // where this rendition is fetched from
    QList<TitlePart> titleParts;

    bool isAudioOnly() const { return isAudioFormat(format); }
    // "1080p", "128 kbit/s" or the format's name.
    QString qualityDescription() const;

    QJsonObject toJson() const;
    static std::optional<ZRVideoQuality> fromJson(const QJsonObject& object);

    friend bool operator==(const ZRVideoQuality&, const ZRVideoQuality&) = default;
    // Better renditions compare greater: video over audio, then pixels, then bitrate, then size.
    friend bool operator<(const ZRVideoQuality& a, const ZRVideoQuality& b);
};
