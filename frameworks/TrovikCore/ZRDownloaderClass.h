#pragma once

#include "TrovikCore/ZRDownloadQualities.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class ZRDownloader;

// One kind of downloader: which links it takes and how to make one. Kinds register
// themselves with ZRDownloader::registerDownloaderClass; the first that accepts a link wins.
struct ZRDownloaderClass {
    QString name;   // stable; the saved queue refers to it
    std::function<bool(const QUrl&)> handlesURL;
    // A kind that can also recognise a link by what the server says it serves.
    std::function<bool(const QString& contentType)> handlesContentType;
    std::function<ZRDownloader*(const QUrl&, const ZRDownloadQualities&, QObject* parent)> create;
    bool hidesSupportedSiteWarning = false;

    ZRDownloader* make(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr) const
    {
        return create(url, qualities, parent);
    }
};
