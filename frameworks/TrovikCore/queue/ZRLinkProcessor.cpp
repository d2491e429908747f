/*
 * Sorts each given link into a downloader, a failure or a silent skip, and hands the outcomes over
 * in link order. process() settles what it can from the link alone; the rest wait in m_entries for
 * probeNext() to ask the server, and each answer returns through probed(). Both paths end in
 * deliver(), which empties the list from the front and ends the run once nothing is left. m_run is
 * the context object of the run's probes, so it must exist before the first probe starts.
 */
#include "TrovikCore/queue/ZRLinkProcessor.h"

#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/settings/ZRWebLink.h"
#include "TrovikCore/transfer/ZRHTTPProbe.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

namespace {
constexpr int maximumProbes = 4;

// 404 and 410 are tested before the general range, or they would count as plain HTTP errors. A 403
// or 500 gives HTTPError; a status below 400, such as 0, gives ConnectionFailure.
ZRError probeFailure(const ZRHTTPProbeResult& result)
{
    if (result.httpStatus == 404 || result.httpStatus == 410)
        return { ZRError::ErrorType::NotFound, result.errorMessage };
    if (result.httpStatus >= 400)
        return { ZRError::ErrorType::HTTPError, result.errorMessage };
    return { ZRError::ErrorType::ConnectionFailure, result.errorMessage };
}
} // namespace

ZRLinkProcessor::ZRLinkProcessor(QNetworkAccessManager* network, SkipTest skip, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_skip(std::move(skip))
{
}

// Downloaders still waiting in m_entries are made without a parent, so Qt's object tree would not
// free them.
ZRLinkProcessor::~ZRLinkProcessor() { cancel(); }

void ZRLinkProcessor::process(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
    ZRDownloader::PostProcessingOption customPostprocessing)
{
    if (links.isEmpty())
        return;
    // Read before the loop appends, since an empty list is what marks a new run.
    const bool starting = m_entries.isEmpty();
    if (starting)
        m_run = new QObject(this);
    for (const QUrl& link : links) {
        Entry entry;
        entry.url = link;
        entry.customDestination = customDestination;
        entry.postprocessing = customPostprocessing;
        resolveWithoutNetwork(entry);
        m_entries.append(entry);
    }
    if (starting)
        Q_EMIT started();
    probeNext();
    deliver();
}

void ZRLinkProcessor::cancel()
{
    delete m_run;
    // Downloaders already handed over have left m_entries, so this frees just those that nobody
    // else has received.
    for (const Entry& entry : std::as_const(m_entries))
        delete entry.downloader;
    m_entries.clear();
    m_failed.clear();
    m_probesInFlight = 0;
}

void ZRLinkProcessor::resolveWithoutNetwork(Entry& entry)
{
    if (!ZRWebLink::isWebLink(entry.url)) {
        entry.resolved = true;
        entry.failure = ZRError { ZRError::ErrorType::UnsupportedLink, Localized("Only web links can be downloaded.") };
    } else if (m_skip && m_skip(entry.url)) {
        ZRLog(QStringLiteral("Skipping %1: it was downloaded before").arg(entry.url.toString()));
        // Resolved with neither downloader nor failure: deliver() drops the link without reporting
        // it.
        entry.resolved = true;
    } else if (const ZRDownloaderClass* kind = ZRDownloader::downloaderClass(entry.url)) {
        entry.resolved = true;
        entry.downloader = make(*kind, entry);
    }
}

void ZRLinkProcessor::probeNext()
{
    for (Entry& entry : m_entries) {
        // With six unresolved links, four probes start here and each answer lets one more begin.
        if (m_probesInFlight >= maximumProbes)
            return;
        if (entry.resolved || entry.probing)
            continue;
        entry.probing = true;
        ++m_probesInFlight;
        const QUrl url = entry.url;
        ZRHTTPProbe::probe(m_network, url, QByteArray(), m_run,
            [this, url](const ZRHTTPProbeResult& result) { probed(url, result); });
    }
}

void ZRLinkProcessor::probed(const QUrl& url, const ZRHTTPProbeResult& result)
{
    --m_probesInFlight;
    // The first unresolved entry for the link: the same link may be given twice.
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(),
        [&url](const Entry& candidate) { return candidate.probing && !candidate.resolved && candidate.url == url; });
    if (entry == m_entries.end())
        return;
    entry->resolved = true;
    if (!result.ok) {
        entry->failure = probeFailure(result);
    } else {
        // The address reached after redirects is tried first, the content type second. The
        // downloader is still made for the link as given.
        const ZRDownloaderClass* kind = ZRDownloader::downloaderClass(result.finalUrl);
        if (!kind)
            kind = ZRDownloaderRegistry::downloaderClassForContentType(result.contentType);
        if (kind) {
            entry->downloader = make(*kind, *entry, { result.suggestedFileName, result.contentType });
        } else {
            entry->failure = ZRError { ZRError::ErrorType::UnsupportedLink,
                Localized("Nothing to download was recognised at this link (%1).").arg(result.contentType) };
        }
    }
    probeNext();
    deliver();
}

ZRDownloader* ZRLinkProcessor::make(const ZRDownloaderClass& kind, const Entry& entry, const ZRServerHints& hints)
{
    ZRDownloader* downloader = kind.make(entry.url, ZRDownloadQualities::empty(), hints);
    if (!downloader)
        return nullptr;
    downloader->setCustomDestinationFolderURL(entry.customDestination);
    downloader->setPostprocessingOption(entry.postprocessing);
    return downloader;
}

// Hands over the resolved links at the front, so downloads join the queue in link order.
void ZRLinkProcessor::deliver()
{
    QList<ZRDownloader*> ready;
    // Stops at the first unresolved link. If A awaits its probe and B is resolved, B stays until A
    // is answered, then both go out together.
    while (!m_entries.isEmpty() && m_entries.first().resolved) {
        const Entry entry = m_entries.takeFirst();
        if (entry.downloader)
            ready.append(entry.downloader);
        else if (entry.failure)
            m_failed.append({ entry.url, *entry.failure });
    }
    if (!ready.isEmpty())
        Q_EMIT downloadersReady(ready);
    // A slot of downloadersReady may have called cancel(), which leaves the list empty and m_run
    // null; finished must then stay unsent.
    if (m_entries.isEmpty() && m_run) {
        delete m_run;
        // m_failed is emptied before the signal, so a slot that starts a new run does not inherit
        // these failures.
        const QList<ZRProcessedURL> failed = std::exchange(m_failed, {});
        Q_EMIT finished(failed);
    }
}
