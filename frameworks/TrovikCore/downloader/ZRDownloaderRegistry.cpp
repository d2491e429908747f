/*
 * Keeps one process-wide list of downloader kinds and searches it from front to back. The order of
 * registration therefore decides which kind gets a link that several would accept. Lookups return
 * pointers into that list, so a later registration can invalidate them.
 */
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"

namespace {
// Created on first call, so kinds can register during static initialisation whatever order that
// runs in.
QList<ZRDownloaderClass>& registry()
{
    static QList<ZRDownloaderClass> classes;
    return classes;
}
} // namespace

const ZRDownloaderClass* ZRDownloaderRegistry::downloaderClass(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return nullptr;
    // The link tests are optional, and calling an empty std::function throws, so each is checked
    // before use.
    for (const ZRDownloaderClass& candidate : registry())
        if (candidate.handlesURL && candidate.handlesURL(url))
            return &candidate;
    return nullptr;
}

const ZRDownloaderClass* ZRDownloaderRegistry::downloaderClassForContentType(const QString& contentType)
{
    for (const ZRDownloaderClass& candidate : registry())
        if (candidate.handlesContentType && candidate.handlesContentType(contentType))
            return &candidate;
    return nullptr;
}

const ZRDownloaderClass* ZRDownloaderRegistry::downloaderClassNamed(const QString& name)
{
    for (const ZRDownloaderClass& candidate : registry())
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}

void ZRDownloaderRegistry::registerDownloaderClass(const ZRDownloaderClass& downloaderClass)
{
    // make() calls create unchecked, so a kind without it is turned away here.
    if (!downloaderClass.create || downloaderClassNamed(downloaderClass.name))
        return;
    registry().append(downloaderClass);
}

QList<ZRDownloaderClass> ZRDownloaderRegistry::availableDownloaders() { return registry(); }
