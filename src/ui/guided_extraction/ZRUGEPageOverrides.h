#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

class QWebEnginePage;

// What the built-in browser changes in each of its pages on top of the shared profile: the user
// agent (the header of every request the page makes and what its scripts read in `navigator`)
// and the compatibility layer, which hides Media Source Extensions so players fall back to
// files and playlists the resource processor can see. The profile itself is left alone: the
// login browser, the wizard and the engine's requests share it.
class ZRUGEPageOverrides : public QObject {
    Q_OBJECT
public:
    explicit ZRUGEPageOverrides(QObject* parent = nullptr);

    // Empty: the profile's own agent.
    QString userAgent() const { return m_userAgent; }
    void setUserAgent(const QString& userAgent);
    bool includesCompatibilityLayer() const { return m_includesCompatibilityLayer; }
    void setIncludesCompatibilityLayer(bool included);

    // Takes effect for the page's next document; pages already shown keep theirs until reloaded.
    // A page has one request interceptor: `watcher`, when given, still sees every request.
    void apply(QWebEnginePage* page, QWebEngineUrlRequestInterceptor* watcher = nullptr);

    QByteArray header() const { return m_header; }

private:
    class Interceptor;
    void applyToAll();
    void applyScripts(QWebEnginePage* page);
    QString m_userAgent;
    QByteArray m_header;
    bool m_includesCompatibilityLayer = false;
    QList<QPointer<QWebEnginePage>> m_pages;
};
