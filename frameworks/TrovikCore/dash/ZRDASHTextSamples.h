#pragma once

#include <QByteArray>
#include <QList>

// The samples of fragmented MP4 (an initialisation section and a segment, or a whole file):
// each with its decode time on the track's clock, for text tracks whose samples are read
// one by one.
class ZRDASHTextSamples {
public:
    struct Sample {
        double time = 0;       // seconds on the track's media clock
        double duration = 0;
        QByteArray data;
    };
    struct Box {
        QByteArray type;
        QByteArray payload;
    };
    // Nothing when the bytes are no fragmented MP4 or name no time scale.
    static QList<Sample> read(const QByteArray& initialization, const QByteArray& segment);
    // Whether the bytes start like an MP4 file or segment.
    static bool looksLikeMP4(const QByteArray& data);
    // The boxes one after another in `data` (a "vttc" sample's "payl" and "sttg", say).
    static QList<Box> boxesIn(const QByteArray& data);
};
