#pragma once

#include <QUrl>

class ZRPathUtilities {
public:
    // True when `url` points straight at an audio or video file (by the same table the
    // built-in browser sorts its results with); streams, manifests and pieces of them are not.
    static bool isDirectFile(const QUrl& url);
};
