#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What ffprobe says about a media file: its container and streams; or what ffmpeg said of the
// file it has just written, which spares a second process.
class ZRMediaProbe {
public:
    struct Stream {
        int index = 0;
        QString type;                 // "video", "audio", "subtitle", "data", "attachment"
        QString codec;                // ffmpeg's codec name: "h264", "aac", "opus"
        int width = 0;
        int height = 0;
        int channels = 0;
        bool isAttachedPicture = false; // cover art stored as a video stream
    };

    struct Info {
        QString formatName;           // "mov,mp4,m4a,3gp,3g2,mj2", "mpegts", "matroska,webm"
        double duration = 0;          // seconds; 0 unknown
        QList<Stream> streams;

        // The first real video stream (cover art does not count) and the first audio stream.
        std::optional<Stream> video() const;
        std::optional<Stream> audio() const;
    };

    // The arguments that make ffprobe print what parse() reads.
    static QStringList arguments(const QString& filePath);
    static std::optional<Info> parse(const QByteArray& json);
    // From the end of ffmpeg's log at level "info" (its closing line of bytes per kind: a kind with
    // none is no stream) and its "-progress" reports (the last time written is the length). None
    // when either is missing, so the caller asks ffprobe instead.
    static std::optional<Info> fromWriteReport(const QByteArray& standardError, const QByteArray& progress, const QString& formatName);
};
