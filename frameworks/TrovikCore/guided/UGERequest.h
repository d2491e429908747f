#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QUrl>

// One load of a page, copied out of the browser's request interceptor.
struct UGERequest {
    enum class Type {
        Page,       // main frame or frame: documents, never results themselves
        Media,      // <video>, <audio>, their sources
        Xhr,        // XMLHttpRequest and fetch(): players load playlists this way
        Image,
        Other,      // objects, plug-in loads, other sub-resources
        Ignored,    // scripts, style sheets, fonts, favicons, pings, workers, reports
    };

    QUrl url;
    QUrl pageURL;          // the first-party page that made it
    Type type = Type::Other;
    QByteArray method = "GET";
};
Q_DECLARE_METATYPE(UGERequest)
