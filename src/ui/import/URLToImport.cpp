#include "ui/import/URLToImport.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFileInfo>

namespace {
using Record = ImportFromFileViewController::URLToImport;

Record::CustomIntegrationLookup& customIntegrationLookup()
{
    static Record::CustomIntegrationLookup lookup;
    return lookup;
}

// A folder named in someone's import file is used only when it certainly is one the user
// can write to; anything else would send the file somewhere unintended.
bool isUsableFolder(const QString& path)
{
    const QFileInfo info(path);
    return QDir::isAbsolutePath(path) && info.isDir() && info.isWritable();
}
} // namespace

void Record::setCustomIntegrationLookup(CustomIntegrationLookup lookup) { customIntegrationLookup() = std::move(lookup); }

std::unique_ptr<ZRDownloader> Record::_downloader() const
{
    if (const ZRDownloaderClass* kind = ZRDownloader::downloaderClass(url))
        return std::unique_ptr<ZRDownloader>(kind->make(url, ZRDownloadQualities::empty()));
    if (customIntegrationLookup())
        if (std::unique_ptr<ZRDownloader> downloader = customIntegrationLookup()(url))
            return downloader;
    // Direct media and image links over http(s) only; other schemes are never fetched as files.
    if (HTTPDirectDownloader::isDirectMediaURL(url))
        return std::make_unique<HTTPDirectDownloader>(url, ZRDownloadQualities::empty());
    return nullptr;
}

std::unique_ptr<ZRDownloader> Record::preparedDownloader() const
{
    std::unique_ptr<ZRDownloader> downloader = _downloader();
    if (!downloader)
        return nullptr;
    ZRDownloader::Metadata metadata = downloader->metadata();
    metadata.title = title;
    metadata.hasCustomTitle = true;
    downloader->setMetadata(metadata);
    if (customPath && !customPath->isEmpty()) {
        if (isUsableFolder(*customPath))
            downloader->setCustomDestinationFolderURL(QUrl::fromLocalFile(QDir::cleanPath(*customPath)));
        else
            ZRLog(QStringLiteral("Not using the folder ") + *customPath + QStringLiteral(" for ") + url.toString()
                + QStringLiteral(": it is not an absolute path to a folder that can be written to."));
    }
    return downloader;
}

QString Record::skippedEntry() const { return title + QStringLiteral(" [") + url.toString() + QStringLiteral("]"); }
