#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

// Loads a page off-screen and muted on the shared browser profile and hands every request it
// makes to an evaluator, until the evaluator takes one, the page has been quiet for a while
// after loading, a cap on time or requests is reached, or cancel(). finished() comes once.
class ZRResourceCapturingController : public QObject {
    Q_OBJECT
public:
    // True when the request is the resource looked for; that ends the capture with it.
    using Evaluator = std::function<bool(const QUrl& request)>;

    struct Limits {
        int quietMs = 3000;       // after the page has loaded, this long without a request ends it
        int maximumMs = 45000;    // the whole capture
        int maximumRequests = 5000;
    };

    ZRResourceCapturingController(const QUrl& url, Evaluator evaluator, QObject* parent = nullptr);
    ~ZRResourceCapturingController() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    // Starts loading; returns at once.
    void loadAndEvaluateCode();
    void cancel();
    bool isRunning() const { return m_page != nullptr; }

signals:
    void requested(const QUrl& request);
    // The request the evaluator took, if any.
    void finished(const std::optional<QUrl>& resource);

private:
    class Interceptor;
    void handle(const QUrl& request);
    void finish(const std::optional<QUrl>& resource);

    QUrl m_url;
    Evaluator m_evaluator;
    Limits m_limits;
    QWebEnginePage* m_page = nullptr;
    std::unique_ptr<Interceptor> m_interceptor;
    QTimer m_quiet;
    QTimer m_cap;
    bool m_loaded = false;
    bool m_finished = false;
    int m_requests = 0;
};
