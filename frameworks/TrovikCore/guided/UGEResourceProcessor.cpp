/*
 * Sorts page loads and observer reports into downloads, images and subtitles. A load whose address
 * settles its kind is listed at once; otherwise it waits in a queue for a probe or a playlist
 * fetch, whose answer lists it, queues it again or drops it. Both inputs share one set of seen
 * addresses, so whichever comes first decides how a resource is handled. Playlists also feed that
 * set with their segments, and master playlists record their variants for folding. Set the browser
 * context before feeding in loads, since results copy it when they are created.
 */
#include "TrovikCore/guided/UGEResourceProcessor.h"

#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/hls/ZRHLSPlaylist.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLog.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
using Kind = ZRWebResource::Kind;

// Every set of addresses here is filled and searched through this key, so spellings that normalise
// alike count as one resource.
QString key(const QUrl& url) { return ZRWebResource::normalizedAddress(url); }

// Says which loads deserve a question to the server when the address alone tells nothing.
bool mayHoldMedia(UGERequest::Type type)
{
    return type == UGERequest::Type::Media || type == UGERequest::Type::Xhr || type == UGERequest::Type::Other;
}

template <typename Item>
void removeByIdentity(QList<std::shared_ptr<Item>>& list, const std::shared_ptr<Item>& item)
{
    list.removeIf([&](const std::shared_ptr<Item>& listed) { return listed == item; });
}
} // namespace

UGEResourceProcessor::UGEResourceProcessor(QObject* parent)
    : QObject(parent)
    , m_checkContext(new QObject(this))
{
}

UGEResourceProcessor::~UGEResourceProcessor() = default;

void UGEResourceProcessor::setBrowserContext(const BrowserContext& context)
{
    // A context that differs only in its title keeps the counts, so a page cannot gain new limits
    // by renaming itself. Seen addresses outlive a page change; clearProcessingQueue forgets them.
    if (context.pageURL != m_context.pageURL) {
        m_checksThisPage = 0;
        m_reportGate.reset();
    }
    m_context = context;
}

void UGEResourceProcessor::processRequest(const UGERequest& request)
{
    if (!ZRWebResource::isWebLink(request.url) || request.method != "GET" || request.type == UGERequest::Type::Page
        || request.type == UGERequest::Type::Ignored)
        return;
    // In the test below markSeen comes last because it records the address. A picture turned away
    // there stays unrecorded, so the observer's report can still list it.
    const Kind kind = ZRWebResource::kindOfURL(request.url);
    // Pictures are offered from the observer's reports, which know their size.
    if (kind == Kind::Image || (kind == Kind::None && !mayHoldMedia(request.type)) || !markSeen(request.url))
        return;
    // A DASH or subtitle address is taken at its word, while the others need an answer from the
    // server first. A segment is now marked as seen but gets no result.
    switch (kind) {
    case Kind::DASH:
        accept(request, kind, {});
        return;
    case Kind::Subtitle:
        addSubtitle(request.url, QString(), QString());
        return;
    case Kind::DirectMedia:
    case Kind::HLS:
    case Kind::None:
        enqueueCheck(request, kind);
        return;
    case Kind::Segment:
    case Kind::Image:
        return;
    }
}

bool UGEResourceProcessor::processReport(const QVariant& value)
{
    // The token is spent before parsing, so malformed reports use up the rate too. The entry total
    // is charged afterwards, with the entries that survived parsing.
    if (!m_reportGate.admit())
        return false;
    const std::optional<UGEPageReport> report = UGEPageReport::parse(value);
    if (!report || !m_reportGate.admitEntries(int(report->entries.size())))
        return false;
    for (const UGEPageReport::Entry& entry : report->entries) {
        switch (entry.kind) {
        case UGEPageReport::Entry::Kind::Media: {
            // Recorded even if the address was seen before, because its check may still be running
            // and addDownloader reads this set when the item is finally made. It must also come
            // before accept for the same reason.
            m_playing.insert(key(entry.url));
            const Kind kind = ZRWebResource::kindOfURL(entry.url);
            // Other kinds are neither listed nor marked here, so the page's own load of the
            // address can still go through a check.
            if ((kind == Kind::DirectMedia || kind == Kind::DASH) && markSeen(entry.url))
                accept({ entry.url, m_context.pageURL, UGERequest::Type::Media }, kind, {});
            break;
        }
        case UGEPageReport::Entry::Kind::Track:
            if (markSeen(entry.url))
                addSubtitle(entry.url, entry.label, entry.language);
            break;
        case UGEPageReport::Entry::Kind::Image:
            // Both sides must reach the minimum. A picture that is too small is not marked, so a
            // later report with a larger size can still add it.
            if (entry.width >= ZRWebResource::minimumImageSide && entry.height >= ZRWebResource::minimumImageSide && markSeen(entry.url))
                addImage(entry.url, entry.width, entry.height);
            break;
        }
    }
    return true;
}

void UGEResourceProcessor::enqueueCheck(const UGERequest& request, Kind kindByName)
{
    // Counts checks queued for the page, not finished ones: the 201st is dropped. Its address
    // stays in the seen set, so repeated loads do not bring it back.
    if (m_checksThisPage >= maximumChecksPerPage)
        return;
    ++m_checksThisPage;
    m_pending.push_back({ request, kindByName });
    startChecks();
}

void UGEResourceProcessor::startChecks()
{
    // Fills free slots in order of arrival. With 4 running and 3 waiting, nothing starts until
    // checkFinished frees a slot and calls this again.
    while (m_runningChecks < maximumConcurrentChecks && !m_pending.empty()) {
        const Check check = m_pending.front();
        m_pending.pop_front();
        ++m_runningChecks;
        // A name that already says HLS skips the probe, since the body must be read anyway to tell
        // a master from a variant.
        if (check.kindByName == Kind::HLS) {
            ZRResourceFetch::fetch(ZRNetworkAccess::manager(), check.request.url, referer(), m_checkContext,
                [this, check](const ZRResourceFetchResult& result) {
                    if (result.ok)
                        acceptPlaylist(check.request, result.body);
                    checkFinished();
                },
                maximumPlaylistBytes);
            continue;
        }
        ZRHTTPProbe::probe(ZRNetworkAccess::manager(), check.request.url, referer(), m_checkContext,
            [this, check](const ZRHTTPProbeResult& response) {
                // Sent for each successful answer, before the kind is known, so listeners also
                // hear of loads that end up unlisted.
                if (response.ok)
                    Q_EMIT willBeProcessing(check.request, response);
                // When the probe fails, the guess from the name stands: a direct media address is
                // still listed, just without server details, while one with no known kind is
                // dropped.
                const Kind kind = response.ok ? ZRWebResource::classify(check.request.url, response.contentType) : check.kindByName;
                // Queued directly, not through enqueueCheck, so the second step costs nothing from
                // the page's limit. It is added before checkFinished, which can then start it.
                if (kind == Kind::HLS) {
                    // Found by its type: fetched like a playlist found by its name.
                    m_pending.push_back({ check.request, Kind::HLS });
                } else if (kind == Kind::DirectMedia || kind == Kind::DASH || kind == Kind::Subtitle) {
                    accept(check.request, kind, response);
                }
                checkFinished();
            });
    }
}

void UGEResourceProcessor::checkFinished()
{
    // The slot must be freed first, or the loop in startChecks would still see it as taken.
    --m_runningChecks;
    startChecks();
}

// Callers that made no check pass an empty response, so the file name is then empty and the
// address supplies the item's name.
void UGEResourceProcessor::accept(const UGERequest& request, Kind kind, const ZRHTTPProbeResult& response)
{
    if (kind == Kind::Subtitle) {
        addSubtitle(request.url, QString(), QString());
        return;
    }
    std::shared_ptr<DownloaderItem> item;
    if (kind == Kind::DirectMedia) {
        auto* downloader = new HTTPDirectDownloader(request.url, {});
        downloader->applyServerHints({ response.suggestedFileName, response.contentType });
        auto direct = std::make_shared<DirectDownloadItem>(downloader, m_context, request.url);
        direct->expectedContentLength = response.contentLength;
        if (!response.suggestedFileName.isEmpty())
            direct->setOriginalName(response.suggestedFileName);
        item = direct;
    } else if (kind == Kind::DASH) {
        item = std::make_shared<DownloaderItem>(new ZRDASHDownloader(request.url, {}), m_context, request.url);
    } else {
        return;
    }
    addDownloader(item);
}

void UGEResourceProcessor::acceptPlaylist(const UGERequest& request, const QByteArray& body)
{
    const std::optional<ZRHLSPlaylist> playlist = ZRHLSPlaylist::parse(body, request.url);
    if (!playlist) {
        ZRLog(QStringLiteral("User-guided extraction: not an HLS playlist: %1").arg(request.url.toString(QUrl::RemoveQuery)));
        return;
    }
    // Variants and renditions are remembered even while folding is off, so switching it on later
    // affects playlists that arrive afterwards.
    if (playlist->isMaster) {
        QSet<QString> variants;
        for (const ZRHLSPlaylist::Variant& variant : playlist->variants)
            variants.insert(key(variant.uri));
        for (const ZRHLSPlaylist::Rendition& rendition : playlist->renditions)
            if (rendition.uri.isValid())
                variants.insert(key(rendition.uri));
        m_variants.unite(variants);
        // Handles variants that were listed before their master. Those that arrive after it are
        // stopped by isCollapsedVariant below, so the order of loading does not matter.
        if (m_collapsesHLSItems) {
            // Walks a copy, because items are removed from the member list inside the loop.
            const QList<std::shared_ptr<DownloaderItem>> listed = m_downloaderItems;
            for (const std::shared_ptr<DownloaderItem>& item : listed) {
                const auto* hls = dynamic_cast<const HLSDownloadItem*>(item.get());
                if (hls && !hls->isRootPlaylist && variants.contains(key(item->url()))) {
                    removeByIdentity(m_downloaderItems, item);
                    Q_EMIT didCollapseItem(item);
                }
            }
        }
    } else {
        // The stream's pieces are known now and need no check of their own.
        for (const ZRHLSPlaylist::Segment& segment : playlist->segments) {
            m_seen.insert(key(segment.uri));
            if (segment.map)
                m_seen.insert(key(segment.map->uri));
        }
        // Tested after the segments are marked, so a folded variant still keeps its pieces from
        // being checked.
        if (isCollapsedVariant(request.url))
            return;
    }
    auto item = std::make_shared<HLSDownloadItem>(new ZRHLSDownloader(request.url, {}), m_context, request.url);
    item->isRootPlaylist = playlist->isMaster;
    addDownloader(item);
}

bool UGEResourceProcessor::isCollapsedVariant(const QUrl& url) const { return m_collapsesHLSItems && m_variants.contains(key(url)); }

void UGEResourceProcessor::addDownloader(const std::shared_ptr<DownloaderItem>& item)
{
    // Everything is set on the downloader and the item before the signal, so receivers see a
    // finished result that is already in the list.
    ZRDownloader* downloader = item->downloader();
    downloader->setRefererURL(m_context.pageURL.isValid() ? std::optional<QUrl>(m_context.pageURL) : std::nullopt);
    // Read, changed and written back so that the other metadata fields survive. An empty page
    // title leaves the downloader's own title.
    ZRDownloader::Metadata metadata = downloader->metadata();
    if (!m_context.pageTitle.isEmpty())
        metadata.title = m_context.pageTitle;
    downloader->setMetadata(metadata);
    item->setEmphasized(m_playing.contains(key(item->url())));
    m_downloaderItems.append(item);
    Q_EMIT didAddItem(item);
}

void UGEResourceProcessor::addImage(const QUrl& url, int width, int height)
{
    auto item = std::make_shared<ImageItem>(url, m_context);
    // Milliseconds become seconds with a fraction: 1500 gives 1.5.
    item->timestamp = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    item->width = width;
    item->height = height;
    m_imageItems.append(item);
    Q_EMIT didAddItem(item);
}

void UGEResourceProcessor::addSubtitle(const QUrl& url, const QString& label, const QString& language)
{
    auto item = std::make_shared<SubtitleItem>(url, m_context);
    // Taken from the path alone, so a query does not matter: a path ending in "en.VTT" gives
    // "vtt". Without a suffix the format is empty.
    item->format = QFileInfo(url.path()).suffix().toLower();
    item->label = label;
    item->language = language;
    if (!label.isEmpty())
        item->setOriginalName(label);
    m_subtitleItems.append(item);
    Q_EMIT didAddItem(item);
}

// Tests and records in one step: true means the address is new and the caller now has to handle
// it, since later calls will return false.
bool UGEResourceProcessor::markSeen(const QUrl& url)
{
    const QString address = key(url);
    if (m_seen.contains(address))
        return false;
    m_seen.insert(address);
    return true;
}

QByteArray UGEResourceProcessor::referer() const { return m_context.pageURL.toString(QUrl::FullyEncoded).toUtf8(); }

void UGEResourceProcessor::clearProcessingQueue()
{
    // Deleting the context cuts off the callbacks of running checks. That is what allows the
    // running count to be zeroed below; a late checkFinished would take it below zero and let too
    // many checks start.
    delete m_checkContext;
    m_checkContext = new QObject(this);
    m_pending.clear();
    m_runningChecks = 0;
    m_checksThisPage = 0;
    m_seen.clear();
    m_variants.clear();
    m_playing.clear();
    m_reportGate.reset();
}

void UGEResourceProcessor::removeFileItems(const QList<std::shared_ptr<DownloaderItem>>& items)
{
    // No signal is sent for these, unlike for images, so the caller updates its own lists.
    for (const std::shared_ptr<DownloaderItem>& item : items)
        removeByIdentity(m_downloaderItems, item);
}

void UGEResourceProcessor::removeImageItems(const QList<std::shared_ptr<ImageItem>>& items)
{
    QList<std::shared_ptr<ExtractedItem>> removed;
    for (const std::shared_ptr<ImageItem>& item : items) {
        // Items no longer listed are skipped, so each image is announced at most once and a call
        // that removes nothing stays silent.
        if (m_imageItems.removeOne(item))
            removed.append(item);
    }
    if (!removed.isEmpty())
        Q_EMIT didRemoveItems(removed);
}

void UGEResourceProcessor::clearImagesForNewPage(DIRUvuz::ImageResultClearingPreference preference, const std::optional<QUrl>& previous,
    const std::optional<QUrl>& next)
{
    using Preference = DIRUvuz::ImageResultClearingPreference;
    // Without both addresses there is no change of page to judge, so the images stay.
    if (!previous || !next)
        return;
    bool clears = false;
    // Fragments are ignored, so a jump within one document keeps its images. The site comparison
    // ignores case. With a preference other than these two, nothing is cleared.
    if (preference == Preference::OnEveryPage)
        clears = previous->adjusted(QUrl::RemoveFragment) != next->adjusted(QUrl::RemoveFragment);
    else if (preference == Preference::OnNewSite)
        clears = ZRFileNameBuilder::siteName(*previous).compare(ZRFileNameBuilder::siteName(*next), Qt::CaseInsensitive) != 0;
    if (clears)
        removeImageItems(QList(m_imageItems)); // a copy: the list shrinks while it is walked
}

void UGEResourceProcessor::clearSubtitles()
{
    // Copied before the list is emptied, so the signal can still name the items. It is sent even
    // when there were none.
    QList<std::shared_ptr<ExtractedItem>> removed(m_subtitleItems.cbegin(), m_subtitleItems.cend());
    m_subtitleItems.clear();
    Q_EMIT didRemoveItems(removed);
}

// Sends no signal, and does nothing if the item is not listed.
void UGEResourceProcessor::removeSubtitleItem(const std::shared_ptr<SubtitleItem>& item) { removeByIdentity(m_subtitleItems, item); }
