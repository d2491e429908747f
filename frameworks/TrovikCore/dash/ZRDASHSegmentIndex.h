#pragma once

#include "TrovikCore/hls/ZRHLSPlaylist.h"

#include <QByteArray>
#include <QList>
#include <optional>

// Reads the segment index (an ISO BMFF "sidx" box) of a SegmentBase representation: where
// each segment lies in the file and how long it plays.
class ZRDASHSegmentIndex {
public:
    struct Entry {
        ZRHLSPlaylist::ByteRange range;
        double duration = 0;
    };
    // `data` are the bytes of the index range, which starts at `offset` in the file. No value
    // when no well-formed sidx box is there or it names a nested index.
    static std::optional<QList<Entry>> parse(const QByteArray& data, qint64 offset);
};
