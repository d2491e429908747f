#include "TrovikCore/queue/ZRBuiltInDownloaders.h"

#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/page/ZRPageDownloader.h"

void registerBuiltInDownloaders()
{
    HTTPDirectDownloader::registerKind();
    ZRHLSDownloader::registerKind();
    ZRDASHDownloader::registerKind();
    ZRPageDownloader::registerKind();
}
