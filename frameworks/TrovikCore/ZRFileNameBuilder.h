#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

// What a file name format can refer to.
struct ZRFileNameValues {
    QString title;
    QString playlistTitle;
    int playlistIndex = 0;   // 0: not in a playlist
    QUrl url;
    QString qualityDescription;  // e.g. "1080p"
    QDateTime date;
    QString extension;       // without the dot, e.g. "mp4"
};

namespace ZRFileNameBuilder {
// The default format of the Destination settings.
QString defaultFormat();
// The file name (with extension) for `values` under `format`; every value from outside is
// cleaned first, so the result is one safe path segment of at most 255 bytes.
QString fileName(const QString& format, const ZRFileNameValues& values);
// Makes `text` one safe path segment: no "/", NUL or control characters, no leading dots,
// never "." or "..", at most 255 UTF-8 bytes (cut at a character boundary), never empty.
QString cleanedSegment(const QString& text);
// A path inside `folder` for `fileName` that names no existing file ("name (2).mp4" …);
// a name whose partial file ("<name>.part") exists counts as taken too.
QString uniqueTargetPath(const QString& folder, const QString& fileName);
} // namespace ZRFileNameBuilder
