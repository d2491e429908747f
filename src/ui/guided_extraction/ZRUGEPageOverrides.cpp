#include "ui/guided_extraction/ZRUGEPageOverrides.h"

#include "ZRCore/ZRUserAgent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {
const QString agentScriptName = QStringLiteral("trovik-user-agent");
const QString compatibilityScriptName = QStringLiteral("trovik-compatibility-layer");

QString quoted(const QString& text)
{
    // A JSON string is a JavaScript string literal, whatever the text holds.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QWebEngineScript script(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

void replaceScript(QWebEnginePage* page, const QString& name, const std::optional<QString>& source)
{
    QWebEngineScriptCollection& scripts = page->scripts();
    for (const QWebEngineScript& existing : scripts.find(name))
        scripts.remove(existing);
    if (source)
        scripts.insert(script(name, *source));
}
} // namespace

ZRUGEPageOverrides::ZRUGEPageOverrides(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void ZRUGEPageOverrides::setUserAgent(const QString& userAgent)
{
    m_userAgent = ZRUserAgent::withoutControlCharacters(userAgent);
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
    m_pages.removeAll(nullptr);
    for (const QPointer<QWebEnginePage>& page : std::as_const(m_pages))
        apply(page);
}

void ZRUGEPageOverrides::apply(QWebEnginePage* page)
{
    if (!page)
        return;
    if (!m_pages.contains(page))
        m_pages.append(page);
    page->setUrlRequestInterceptor(this);
    std::optional<QString> agentSource;
    if (!m_userAgent.isEmpty()) {
        const QString agent = quoted(m_userAgent);
        const QString version = quoted(m_userAgent.startsWith(QLatin1String("Mozilla/")) ? m_userAgent.mid(8) : m_userAgent);
        agentSource = QStringLiteral("(() => {"
                                     "const define = (name, value) => Object.defineProperty(Navigator.prototype, name, { get: () => value, configurable: true });"
                                     "define('userAgent', %1); define('appVersion', %2);"
                                     "})();")
                          .arg(agent, version);
    }
    replaceScript(page, agentScriptName, agentSource);
    replaceScript(page, compatibilityScriptName,
        m_includesCompatibilityLayer ? std::optional<QString>(QStringLiteral("(() => {"
                                                                             "for (const name of ['MediaSource', 'WebKitMediaSource', 'ManagedMediaSource'])"
                                                                             "  try { delete window[name]; window[name] = undefined; } catch (e) {}"
                                                                             "})();"))
                                     : std::nullopt);
}

void ZRUGEPageOverrides::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!m_header.isEmpty())
        info.setHttpHeader("User-Agent", m_header);
}
