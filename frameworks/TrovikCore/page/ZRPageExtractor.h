#pragma once

#include "TrovikCore/page/ZRPageMedia.h"

#include <QByteArray>
#include <QUrl>

// Reads the media a page names: <video> and <audio> elements with their <source> and
// <track> children, Open Graph tags, JSON-LD video and audio objects and plain links to
// media files. Only http and https links come out; relative ones are resolved against
// <base href> or the page's own address.
//
// Grouping: the sources of one <video>/<audio> element are renditions of one item; all
// Open Graph video and audio tags together describe one item; every JSON-LD object and
// every media link is an item of its own. A link named twice is kept where it first
// appears (elements, then Open Graph, then JSON-LD, then links), with the metadata of the
// mention that says most about it (a labelled height over none) and the rest filled in.
// Lazy players' "data-src" and similar attributes stand in for an empty "src".
class ZRPageExtractor {
public:
    static ZRPageMedia extract(const QByteArray& html, const QUrl& pageURL);

    static ZRPageMedia::Kind kindOf(const QUrl& url, const QString& mimeType, bool isAudioElement = false);
    // Whether the link's path ends in an extension of a media file or manifest.
    static bool looksLikeMediaFile(const QUrl& url);
};
