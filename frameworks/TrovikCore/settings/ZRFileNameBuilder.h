#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUrl>

// What a file name format can refer to; empty or zero values are unknown.
struct ZRFileNameValues {
    QString title;
    QString playlistTitle;
    int playlistIndex = 0;   // 0: not in a playlist
    int playlistCount = 0;
    QUrl url;                // the page; its host is the site
    QString qualityDescription;  // e.g. "1080p"
    QDateTime date;          // when the download was made
    QString extension;       // without the dot, e.g. "mp4"
    QString authors;
    QString downloadID;
    double duration = 0;     // seconds
    QString originalName;    // the file's name on the server, e.g. "videoplayback"
    QString showName;
    QDate uploadDate;
};

// File names are built from the tokens of `FileNameTokenizer`; a format is one path
// segment, a "/" in it names no folder.
namespace ZRFileNameBuilder {
// The default format of the Destination settings.
QString defaultFormat();
// The file name (with extension) for `values` under `format`; every value from outside is
// cleaned first, so the result is one safe path segment of at most 255 bytes, leaving room
// for the partial file's ".part". An empty format means the default one. Literal separators
// next to an unknown value are left out ("<__playlist_info_full__> - <__title__>" outside a
// playlist gives just the title).
QString fileName(const QString& format, const ZRFileNameValues& values);
// The host of `url` without a leading "www.".
QString siteName(const QUrl& url);
// Makes `text` one safe path segment: no "/", NUL or control characters, no leading dots,
// never "." or "..", at most 255 UTF-8 bytes (cut at a character boundary), never empty.
QString cleanedSegment(const QString& text);
// A path inside `folder` for `fileName` that names no existing file ("name (2).mp4" …);
// a name whose partial file ("<name>.part") exists counts as taken too.
QString uniqueTargetPath(const QString& folder, const QString& fileName);
// The same choice, with the name taken at once: an empty file is made there, never over another,
// so two savers choosing at the same moment get two names. Empty when no file could be made.
QString reserveUniqueTargetPath(const QString& folder, const QString& fileName);
} // namespace ZRFileNameBuilder
