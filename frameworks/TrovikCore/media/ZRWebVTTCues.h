#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A cue of a subtitle track, on the media's clock in seconds.
struct ZRSubtitleCue {
    double start = 0;
    double end = 0;
    QString settings;   // WebVTT cue settings ("line:90%"), as written
    QString text;
    friend bool operator==(const ZRSubtitleCue&, const ZRSubtitleCue&) = default;
};

// Reads the cues of a WebVTT document and writes cues as one.
class ZRWebVTTCues {
public:
    struct Document {
        // Seconds to add to the cues to put them on a stream's clock (X-TIMESTAMP-MAP); none without a map.
        std::optional<double> mappedOffset;
        QList<ZRSubtitleCue> cues;
    };
    static Document parse(const QByteArray& data);
    // A cue repeated whole (a segment boundary repeats the one across it) is written once.
    static QByteArray write(const QList<ZRSubtitleCue>& cues);
    // "HH:MM:SS.mmm" or "MM:SS.mmm"; negative when it is no timestamp.
    static double secondsOf(QStringView text);
};
