/*
 * Turns a link claimed by a stored integration into page media by running that integration on the
 * page first. The kind is registered with a predicate that asks the registry, and preparing asks
 * again, since the list can change in between. Each link a run finds becomes one media item for
 * the base class, while an error ends the preparation. When qualities are already known, no run
 * happens and the base class prepares alone.
 */
#include "TrovikCore/integration/CustomIntegrationDownloader.h"

#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "TrovikCore/integration/CustomIntegrationRunner.h"
#include "ZRCore/ZRLocalization.h"

#include <QFileInfo>

namespace {
// The limit is offered for the resources a detecting integration matches; a script integration
// may still hold one from before its type changed, which its editor no longer shows.
std::optional<int> connectionLimitFor(const CustomIntegration& integration)
{
    if (integration.executionType() != CustomIntegration::ExecutionType::resourceDetection)
        return std::nullopt;
    return integration.matchedResourceConnectionLimit();
}
} // namespace

ZRDownloaderClass CustomIntegrationDownloader::downloaderClassDescription(CustomIntegrationRegistry& registry)
{
    // The predicate holds the registry by reference, so the registry has to outlive this
    // description; the shared one is never deleted.
    return ZRDownloaderClass::of<CustomIntegrationDownloader>(
        [&registry](const QUrl& url) { return registry.integrationForURL(url) != nullptr; }, {}, true);
}

void CustomIntegrationDownloader::registerKind()
{
    ZRDownloaderRegistry::registerDownloaderClass(downloaderClassDescription(CustomIntegrationRegistry::shared()));
}

CustomIntegrationDownloader::CustomIntegrationDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent)
    : ZRPageDownloader(url, qualities, parent)
{
}

CustomIntegrationDownloader::~CustomIntegrationDownloader() = default;

ZRPageMedia CustomIntegrationDownloader::mediaFromLinks(const QList<QUrl>& links)
{
    ZRPageMedia media;
    for (const QUrl& link : links) {
        const QString suffix = QFileInfo(link.path()).suffix().toLower();
        ZRPageMedia::Source source;
        source.url = link;
        // The suffix comes from the path alone, in lower case: /live/Master.M3U8 with a query
        // gives "m3u8" and so HLS, while a path without an extension falls through to Video.
        source.kind = suffix == QLatin1String("m3u8") ? ZRPageMedia::Kind::HLS
            : suffix == QLatin1String("mpd")          ? ZRPageMedia::Kind::DASH
                                                      : ZRPageMedia::Kind::Video;
        ZRPageMedia::Item item;
        item.sources.append(source);
        media.items.append(item);
    }
    return media;
}

void CustomIntegrationDownloader::prepareDownload(const std::optional<ZRVideoQuality>& previousSelection)
{
    if (!qualities().isEmpty()) {
        ZRPageDownloader::prepareDownload(previousSelection);
        return;
    }
    CustomIntegration* integration = CustomIntegrationRegistry::shared().integrationForURL(url());
    if (!integration) {
        // Removed or changed since the link was queued.
        preparationFinished(ZRError { ZRError::ErrorType::UnsupportedLink, Localized("No custom integration handles this link any more.") });
        return;
    }
    // Deleting an earlier runner also drops its connection, so a late result of that run cannot
    // reach this preparation.
    delete m_runner;
    m_runner = new CustomIntegrationRunner(*integration, url(), this);
    // Taken with the run's other fields: the limit is for what this run detects.
    const std::optional<int> limit = connectionLimitFor(*integration);
    connect(m_runner, &CustomIntegrationRunner::finished, this, [this, limit](const CustomIntegrationRunner::Result& result) {
        // Deferred, because this handler runs inside the runner's own signal.
        m_runner->deleteLater();
        if (result.error) {
            preparationFinished(result.error);
            return;
        }
        setConnectionLimit(limit);
        mediaFound(mediaFromLinks(result.links), url());
    });
    m_runner->start();
}

void CustomIntegrationDownloader::suspendTransfer()
{
    // cancel() emits finished() before it returns, so the preparation ends with the Cancelled
    // error before the base class suspends.
    if (m_runner && m_runner->isRunning())
        m_runner->cancel();
    ZRPageDownloader::suspendTransfer();
}
