#pragma once

#include "TrovikCore/downloader/ZRDownloaderOption.h"

#include <QList>
#include <QString>

// One site, or kind of link, that the engine supports explicitly.
struct ZRSupportedSite {
    // Sites are the same when they stand for the same downloader kind or extractor.
    QString identifier;
    QString downloaderName;
    QString urlHost;
    bool isAdultSite = false;
    // False for a content extractor, which has no per-site options.
    bool isDownloader = true;
    QList<ZRDownloaderOption> options;
};

// The engine's catalogue of supported sites: its downloader kinds with their options, and its
// content extractors (the page reader and the user's custom integrations).
class ZRSupportedSites {
public:
    static QList<ZRSupportedSite> availableDownloaders();
    static QList<ZRSupportedSite> availableExtractors();
};
