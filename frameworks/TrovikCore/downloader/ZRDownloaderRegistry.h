#pragma once

#include "TrovikCore/downloader/ZRDownloaderClass.h"

#include <QList>

// The kinds of downloader the engine knows, in the order they are asked about a link.
class ZRDownloaderRegistry {
public:
    // Which kind handles `url`; null when none does.
    static const ZRDownloaderClass* downloaderClass(const QUrl& url);
    static const ZRDownloaderClass* downloaderClassForContentType(const QString& contentType);
    static const ZRDownloaderClass* downloaderClassNamed(const QString& name);
    // Later registrations are asked after earlier ones; a name registers once.
    static void registerDownloaderClass(const ZRDownloaderClass& downloaderClass);
    static QList<ZRDownloaderClass> availableDownloaders();
};
