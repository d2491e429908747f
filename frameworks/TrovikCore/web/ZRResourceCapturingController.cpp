#include "TrovikCore/web/ZRResourceCapturingController.h"

#include "TrovikCore/web/ZRWebProfile.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

// Copies the address and hands it on; never blocks the request.
class ZRResourceCapturingController::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit Interceptor(ZRResourceCapturingController* owner)
        : m_owner(owner)
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        QMetaObject::invokeMethod(m_owner, [owner = m_owner, url] {
            if (owner)
                owner->handle(url);
        }, Qt::QueuedConnection);
    }

private:
    QPointer<ZRResourceCapturingController> m_owner;
};

ZRResourceCapturingController::ZRResourceCapturingController(const QUrl& url, Evaluator evaluator, QObject* parent)
    : QObject(parent)
    , m_url(url)
    , m_evaluator(std::move(evaluator))
{
    m_quiet.setSingleShot(true);
    m_cap.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    connect(&m_cap, &QTimer::timeout, this, [this] { finish(std::nullopt); });
}

ZRResourceCapturingController::~ZRResourceCapturingController()
{
    // The page goes first: nothing reaches the interceptor once it is gone.
    delete m_page;
}

void ZRResourceCapturingController::loadAndEvaluateCode()
{
    if (m_page || m_finished)
        return;
    m_interceptor = std::make_unique<Interceptor>(this);
    m_page = new QWebEnginePage(ZRWebProfile::shared());
    m_page->setAudioMuted(true);
    m_page->setUrlRequestInterceptor(m_interceptor.get());
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        m_loaded = true;
        m_quiet.start(m_limits.quietMs);
    });
    m_cap.start(m_limits.maximumMs);
    m_page->load(m_url);
}

void ZRResourceCapturingController::cancel() { finish(std::nullopt); }

void ZRResourceCapturingController::handle(const QUrl& request)
{
    if (m_finished)
        return;
    emit requested(request);
    if (m_evaluator && m_evaluator(request)) {
        finish(request);
        return;
    }
    if (++m_requests >= m_limits.maximumRequests) {
        finish(std::nullopt);
        return;
    }
    if (m_loaded)
        m_quiet.start(m_limits.quietMs);
}

void ZRResourceCapturingController::finish(const std::optional<QUrl>& resource)
{
    if (m_finished)
        return;
    m_finished = true;
    m_quiet.stop();
    m_cap.stop();
    if (m_page) {
        m_page->triggerAction(QWebEnginePage::Stop);
        m_page->setUrlRequestInterceptor(nullptr);
        m_page->deleteLater();
        m_page = nullptr;
    }
    emit finished(resource);
}
