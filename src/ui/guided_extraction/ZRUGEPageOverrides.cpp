/*
 * Makes a set of web pages present a chosen user agent and, if wanted, hides the media source
 * interfaces from their scripts. The agent travels two ways that have to agree: an interceptor
 * writes the request header, and an injected script answers navigator.userAgent. apply() registers
 * a page once; later changes of a setting go through applyToAll(), which replaces the scripts of
 * the pages still alive, while the interceptors read the current header on each request.
 */
#include "ui/guided_extraction/ZRUGEPageOverrides.h"

#include "ZRCore/ZRUserAgent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {
// replaceScript() finds earlier scripts by these names, so they have to differ from each other and
// from other scripts in the page's collection.
const QString agentScriptName = QStringLiteral("trovik-user-agent");
const QString compatibilityScriptName = QStringLiteral("trovik-compatibility-layer");

QString quoted(const QString& text)
{
    // A JSON string is a JavaScript string literal, whatever the text holds.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    // The text is wrapped in an array and the two brackets are cut off again: a"b becomes ["a\"b"]
    // and then "a\"b", quotes included.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QWebEngineScript script(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    // Running at document creation in the page's own world puts the changes in place before the
    // page's scripts look, and where they can see them.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

void replaceScript(QWebEnginePage* page, const QString& name, const std::optional<QString>& source)
{
    QWebEngineScriptCollection& scripts = page->scripts();
    // find() returns a list of its own, so removing from the collection inside the loop is fine.
    // Without the removal each change would add one more script of that name.
    for (const QWebEngineScript& existing : scripts.find(name))
        scripts.remove(existing);
    if (source)
        scripts.insert(script(name, *source));
}
} // namespace

// Sets the agent on each request of its page, then hands the request on to the page's watcher.
class ZRUGEPageOverrides::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    Interceptor(const ZRUGEPageOverrides* overrides, QWebEngineUrlRequestInterceptor* watcher, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , m_overrides(overrides)
        , m_watcher(watcher)
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // An empty header leaves the engine's own agent in place.
        if (m_overrides && !m_overrides->header().isEmpty())
            info.setHttpHeader("User-Agent", m_overrides->header());
        if (m_watcher)
            m_watcher->interceptRequest(info);
    }

private:
    // The interceptor belongs to the page, which may outlive both the overrides and the watcher;
    // the QPointers turn null then.
    QPointer<const ZRUGEPageOverrides> m_overrides;
    QPointer<QWebEngineUrlRequestInterceptor> m_watcher;
};

ZRUGEPageOverrides::ZRUGEPageOverrides(QObject* parent)
    : QObject(parent)
{
}

void ZRUGEPageOverrides::setUserAgent(const QString& userAgent)
{
    m_userAgent = ZRUserAgent::withoutControlCharacters(userAgent);
    // Header and script both derive from the same filtered text, so server and page see one agent.
    m_header = m_userAgent.toUtf8();
    applyToAll();
}

void ZRUGEPageOverrides::setIncludesCompatibilityLayer(bool included)
{
    m_includesCompatibilityLayer = included;
    applyToAll();
}

void ZRUGEPageOverrides::applyToAll()
{
    // Destroyed pages have become null here and have to go first, since applyScripts()
    // dereferences its page.
    m_pages.removeAll(nullptr);
    for (const QPointer<QWebEnginePage>& page : std::as_const(m_pages))
        applyScripts(page);
}

void ZRUGEPageOverrides::apply(QWebEnginePage* page, QWebEngineUrlRequestInterceptor* watcher)
{
    // A page already registered keeps its first interceptor; a different watcher passed later is
    // not taken up.
    if (!page || m_pages.contains(page))
        return;
    m_pages.append(page);
    page->setUrlRequestInterceptor(new Interceptor(this, watcher, page));
    applyScripts(page);
}

void ZRUGEPageOverrides::applyScripts(QWebEnginePage* page)
{
    std::optional<QString> agentSource;
    if (!m_userAgent.isEmpty()) {
        const QString agent = quoted(m_userAgent);
        // "Mozilla/" is 8 characters long: "Mozilla/5.0 (X11)" gives the appVersion "5.0 (X11)",
        // and any other agent is used whole.
        const QString version = quoted(m_userAgent.startsWith(QLatin1String("Mozilla/")) ? m_userAgent.mid(8) : m_userAgent);
        // Both values go into one arg() call, which fills the places in a single pass; chained
        // calls would also replace a "%2" inside the agent text.
        agentSource = QStringLiteral("(() => {"
                                     "const define = (name, value) => Object.defineProperty(Navigator.prototype, name, { get: () => value, configurable: true });"
                                     "define('userAgent', %1); define('appVersion', %2);"
                                     "})();")
                          .arg(agent, version);
    }
    replaceScript(page, agentScriptName, agentSource);
    // Each name has its own try, so one that cannot be deleted or set does not stop the others.
    // With the layer off, nullopt just removes the earlier script.
    replaceScript(page, compatibilityScriptName,
        m_includesCompatibilityLayer ? std::optional<QString>(QStringLiteral("(() => {"
                                                                             "for (const name of ['MediaSource', 'WebKitMediaSource', 'ManagedMediaSource'])"
                                                                             "  try { delete window[name]; window[name] = undefined; } catch (e) {}"
                                                                             "})();"))
                                     : std::nullopt);
}
