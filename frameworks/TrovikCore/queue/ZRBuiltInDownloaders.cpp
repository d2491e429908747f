#include "TrovikCore/queue/ZRBuiltInDownloaders.h"

#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/integration/CustomIntegrationDownloader.h"
#include "TrovikCore/page/ZRPageDownloader.h"

void registerBuiltInDownloaders()
{
    // The user's own integrations come first: they are written for links the others take too.
    CustomIntegrationDownloader::registerKind();
    HTTPDirectDownloader::registerKind();
    ZRHLSDownloader::registerKind();
    ZRDASHDownloader::registerKind();
    ZRPageDownloader::registerKind();
}
