#pragma once

#include "TrovikCore/media/ZRDownloadQualities.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class ZRDownloader;

// What a probe of the link found out before a downloader was made for it.
struct ZRServerHints {
    QString suggestedFileName;
    QString contentType;
};

// One kind of downloader: which links it takes and how to make one. Kinds register
// themselves with ZRDownloaderRegistry; the first that accepts a link wins.
struct ZRDownloaderClass {
    using Factory = std::function<ZRDownloader*(const QUrl&, const ZRDownloadQualities&, const ZRServerHints&, QObject* parent)>;

    QString name;   // stable; the saved queue refers to it
    std::function<bool(const QUrl&)> handlesURL;
    // A kind that can also recognise a link by what the server says it serves.
    std::function<bool(const QString& contentType)> handlesContentType;
    Factory create;
    bool hidesSupportedSiteWarning = false;

    ZRDownloader* make(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr) const
    {
        return create(url, qualities, ZRServerHints {}, parent);
    }
    ZRDownloader* make(const QUrl& url, const ZRDownloadQualities& qualities, const ZRServerHints& hints,
        QObject* parent = nullptr) const
    {
        return create(url, qualities, hints, parent);
    }

    // The description of kind T: its className, the given link tests and its constructor;
    // the probe's hints reach the new downloader through ZRDownloader::applyServerHints.
    template <typename T>
    static ZRDownloaderClass of(std::function<bool(const QUrl&)> handlesURL,
        std::function<bool(const QString&)> handlesContentType, bool hidesSupportedSiteWarning)
    {
        return { T::className, std::move(handlesURL), std::move(handlesContentType),
            [](const QUrl& url, const ZRDownloadQualities& qualities, const ZRServerHints& hints, QObject* parent) -> ZRDownloader* {
                T* downloader = new T(url, qualities, parent);
                downloader->applyServerHints(hints);
                return downloader;
            },
            hidesSupportedSiteWarning };
    }
};
