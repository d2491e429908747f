/*
 * Feeds a resource processor from two sources on one page: the loads the browser makes, and the
 * elements a script finds in the document. Loads are copied and posted to the event loop. Script
 * reports come over the web channel to the observer object, which passes them to the watcher,
 * where they are handed to the processor and counted by its answer. The processor may be destroyed
 * first, so both paths test the guarded pointer.
 */
#include "TrovikCore/guided/UGEPageWatcher.h"

#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "ZRCore/ZRLog.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {
// The channel and the script must share one world, or the script would not find the channel's
// transport object.
const auto observerWorld = QWebEngineScript::ApplicationWorld;

// Types that are not listed, including ones a later Qt may add, fall to Ignored, which the
// processor drops.
UGERequest::Type typeOf(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        return UGERequest::Type::Page;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return UGERequest::Type::Media;
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        return UGERequest::Type::Xhr;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
        return UGERequest::Type::Image;
    case QWebEngineUrlRequestInfo::ResourceTypeSubResource:
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
    case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
    case QWebEngineUrlRequestInfo::ResourceTypeUnknown:
        return UGERequest::Type::Other;
    default:
        return UGERequest::Type::Ignored;
    }
}

QString webChannelLibrary()
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly))
        ZRFatalError(QStringLiteral("The web channel's script is missing from Qt WebEngine"));
    return QString::fromUtf8(library.readAll());
}
} // namespace

UGEPageWatcher::UGEPageWatcher(QWebEnginePage* page, UGEResourceProcessor* processor)
    : QWebEngineUrlRequestInterceptor(page)
    , m_processor(processor)
{
    // The watcher is the page's child, and the channel and observer are children of the watcher,
    // so all of them go with the page.
    page->setUrlRequestInterceptor(this);
    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("trovikObserver"), new UGEPageObserver(this));
    page->setWebChannel(channel, observerWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("trovik-observer"));
    script.setWorldId(observerWorld);
    // At this point the document's root element exists, which the script needs for its mutation
    // observer.
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    // Elements inside frames are therefore not reported; their loads still pass through the
    // interceptor.
    script.setRunsOnSubFrames(false);
    // The library goes first because the observer's code calls QWebChannel as soon as it runs.
    script.setSourceCode(webChannelLibrary() + observerScriptSource());
    page->scripts().insert(script);
}

UGEPageWatcher::~UGEPageWatcher() = default;

void UGEPageWatcher::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // The info object belongs to the browser and must not be kept after this call, so the fields
    // are copied out.
    const UGERequest request { info.requestUrl(), info.firstPartyUrl(), typeOf(info.resourceType()), info.requestMethod() };
    // With the watcher as context, a queued call is dropped if the watcher is destroyed before it
    // runs. The processor is tested inside the call because it can vanish in between.
    QMetaObject::invokeMethod(
        this, [this, request] {
            if (m_processor)
                m_processor->processRequest(request);
        },
        Qt::QueuedConnection);
}

UGEPageObserver::UGEPageObserver(UGEPageWatcher* watcher)
    : QObject(watcher)
    , m_watcher(watcher)
{
}

void UGEPageObserver::report(const QVariant& value) { m_watcher->report(value); }

void UGEPageWatcher::report(const QVariant& value)
{
    // With no processor left, a report counts as refused.
    if (m_processor && m_processor->processReport(value)) {
        ++m_acceptedReports;
        return;
    }
    // Only the first refusal is logged, so a page that keeps sending bad reports cannot fill the
    // log.
    if (m_refusedReports++ == 0)
        ZRLog(QStringLiteral("User-guided extraction: a page sent a report that was refused"));
}

QString UGEPageWatcher::observerScriptSource()
{
    // Changes only start a 250 ms timer, so a burst of them leads to one collection. Addresses
    // already sent are skipped per kind, and an image not yet loaded is left unmarked, so its load
    // event can bring it in later. Load events do not bubble, hence the capturing listeners.
    // Batches of 50 stay below the parser's limit of 100 entries: 120 finds go out as 50, 50 and
    // 20.
    return QStringLiteral(R"JS(
(function () {
  if (window.__trovikObserver) return;
  window.__trovikObserver = true;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var observer = channel.objects.trovikObserver;
    var sent = {};
    var timer = null;
    function collect() {
      timer = null;
      var entries = [];
      function add(kind, url, extra) {
        if (!url || typeof url !== 'string' || sent[kind + ' ' + url]) return;
        sent[kind + ' ' + url] = true;
        var entry = { kind: kind, url: url };
        for (var name in extra) entry[name] = extra[name];
        entries.push(entry);
      }
      document.querySelectorAll('video, audio').forEach(function (media) {
        add('media', media.currentSrc || media.src, {});
        media.querySelectorAll('source').forEach(function (source) { add('media', source.src, {}); });
        media.querySelectorAll('track').forEach(function (track) {
          add('track', track.src, { label: track.label || '', language: track.srclang || '' });
        });
      });
      document.querySelectorAll('img').forEach(function (image) {
        if (image.complete && image.naturalWidth > 0)
          add('image', image.currentSrc || image.src, { width: image.naturalWidth, height: image.naturalHeight });
      });
      while (entries.length) observer.report({ entries: entries.splice(0, 50) });
    }
    function schedule() { if (!timer) timer = setTimeout(collect, 250); }
    new MutationObserver(schedule).observe(document.documentElement,
      { childList: true, subtree: true, attributes: true, attributeFilter: ['src'] });
    document.addEventListener('load', schedule, true);
    document.addEventListener('loadedmetadata', schedule, true);
    collect();
  });
})();
)JS");
}
