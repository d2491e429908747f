#pragma once

#include "TrovikCore/postprocessing/ZRMediaProbe.h"

#include <QString>
#include <QStringList>

// How ffmpeg turns a downloaded file into what the user asked for: which streams are
// copied as they are, which are encoded again, and the container of the result.
struct ZRPostprocessingPlan {
    enum class Operation {
        MP4,               // video in MP4 (also for HLS transport streams)
        AudioM4A,
        AudioMP3,
        AudioSourceFormat, // the audio stream as it is, in a container that fits it
    };

    struct Options {
        bool allowAV1InMP4 = false;
        bool forceReencode = false;
    };

    QStringList streamArguments; // between the input and the output of the ffmpeg command
    QString fileExtension;       // of the result, without the dot
    QString muxer;               // ffmpeg's name of the output format
    QString errorText;           // not empty: the file cannot be made into what was asked

    bool isPossible() const { return errorText.isEmpty(); }
    // Whether every stream is copied (fast, no loss).
    bool copiesOnly() const;

    static ZRPostprocessingPlan make(const ZRMediaProbe::Info& info, Operation operation, const Options& options);
};
