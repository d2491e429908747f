#pragma once

#include <QString>
#include <QUrl>

// What a resource a page loads is, as far as downloading goes: the one table behind the
// built-in browser's results and ZRPathUtilities::isDirectFile.
namespace ZRWebResource {

enum class Kind {
    None,        // nothing to offer (pages, scripts, unknown types, non-web links)
    Segment,     // a piece of a stream (segments, init segments): never listed on its own
    DirectMedia, // an audio or video file fetched as it is
    HLS,         // an HLS playlist, master or media
    DASH,        // a DASH manifest
    Image,
    Subtitle,
};

// By the address alone (the path's extension and the name of init segments).
Kind kindOfURL(const QUrl& url);
// By the server's content type (parameters allowed); None when it says nothing that counts.
Kind kindOfContentType(const QString& contentType);
// The content type decides where it names a kind of its own; a generic type
// (application/octet-stream, text/plain, none) leaves it to the address.
Kind classify(const QUrl& url, const QString& contentType = QString());

// The address results are told apart by: scheme and host in lower case, no fragment, no user
// information, no default port, and without the query items players use to ask for byte ranges,
// so repeated range requests of one file count once.
QString normalizedAddress(const QUrl& url);

bool isWebLink(const QUrl& url);

// Pictures smaller than this on either side (icons, spacers, tracking pixels) are not offered.
constexpr int minimumImageSide = 100;

} // namespace ZRWebResource
