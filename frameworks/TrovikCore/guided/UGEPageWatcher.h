#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEngineUrlRequestInterceptor>

class QWebEnginePage;
class UGEResourceProcessor;

// Connects one page to a resource processor: a request interceptor that copies each load's
// fields and hands them on later (it never holds the load up), and an observer script in a
// world of its own that reports media elements, tracks and pictures over a web channel with
// one slot, report(). The page can reach neither, but what the script reads is the page's,
// so every report stays untrusted.
class UGEPageWatcher;

// The object the channel shows to the observer script.
class UGEPageObserver : public QObject {
    Q_OBJECT
public:
    explicit UGEPageObserver(UGEPageWatcher* watcher);
    Q_INVOKABLE void report(const QVariant& value);

private:
    UGEPageWatcher* m_watcher;
};

class UGEPageWatcher : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    UGEPageWatcher(QWebEnginePage* page, UGEResourceProcessor* processor);
    ~UGEPageWatcher() override;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Reports taken and refused, for the log and the tests.
    int acceptedReports() const { return m_acceptedReports; }
    int refusedReports() const { return m_refusedReports; }

    static QString observerScriptSource();

    // What the observer script sent, through the channel's one slot.
    void report(const QVariant& value);

private:
    QPointer<UGEResourceProcessor> m_processor;
    int m_acceptedReports = 0;
    int m_refusedReports = 0;
};
