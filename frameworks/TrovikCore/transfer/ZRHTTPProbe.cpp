/*
 * Asks a server about a link with a HEAD request and, when that is refused, with a GET for its
 * first byte. probe() creates a job that owns itself: start() sends the request, answer() either
 * sends the second one or turns the reply's headers into a result, and the job then deletes
 * itself. Destroying the context cancels the job through the same release() that ends a normal
 * request.
 */
#include "TrovikCore/transfer/ZRHTTPProbe.h"

#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

// Servers that answer HEAD with one of these often serve GET fine.
bool headRefused(int status) { return status == 0 || status == 403 || status == 405 || status == 501; }

class ProbeJob : public QObject {
public:
    ProbeJob(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
             std::function<void(const ZRHTTPProbeResult&)> completion, int timeoutMs)
        : m_network(network ? network : ZRNetworkAccess::manager())
        , m_url(url)
        , m_referer(referer)
        , m_context(context)
        , m_completion(std::move(completion))
        , m_timeoutMs(timeoutMs)
    {
        if (context)
            connect(context, &QObject::destroyed, this, &ProbeJob::cancel);
    }

    void start() { send(false); }

private:
    void send(bool rangedGet)
    {
        QNetworkRequest request(m_url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setHeader(QNetworkRequest::UserAgentHeader, ZRNetworkAccess::userAgent());
        request.setRawHeader("Accept-Encoding", "identity");
        // Without it a server that accepts the connection and stays silent holds the probe forever.
        request.setTransferTimeout(m_timeoutMs);
        if (!m_referer.isEmpty())
            request.setRawHeader("Referer", m_referer);
        if (rangedGet)
            request.setRawHeader("Range", "bytes=0-0");
        m_reply = rangedGet ? m_network->get(request) : m_network->head(request);
        // Bounds what a server that ignores the Range header and sends the whole body can put into
        // memory before the reply is aborted.
        m_reply->setReadBufferSize(4096);
        connect(m_reply, &QNetworkReply::finished, this, [this, rangedGet] { answer(rangedGet); });
        // The headers are all a ranged GET is for.
        if (rangedGet)
            connect(m_reply, &QNetworkReply::readyRead, this, [this] { answer(true); });
    }

    void answer(bool rangedGet)
    {
        QNetworkReply* reply = m_reply;
        const int status = ZRHTTPTransferHeaders::httpStatus(reply);
        // Only the transfer timeout cancels a reply this job still listens to.
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        // Status 0 means there was no HTTP answer, so a HEAD the server simply cut off gets its
        // GET too. A timeout does not, or a silent server would be waited for twice. The GET
        // arrives here with rangedGet set, so there is no third request.
        if (!rangedGet && !timedOut && headRefused(status)) {
            release();
            send(true);
            return;
        }
        ZRHTTPProbeResult result;
        result.httpStatus = status;
        result.finalUrl = reply->url();
        result.contentType = ZRHTTPTransferHeaders::normalizedContentType(reply->rawHeader("Content-Type"));
        result.suggestedFileName = ZRHTTPTransferHeaders::fileNameFromContentDisposition(reply->rawHeader("Content-Disposition"));
        const auto range = ZRHTTPTransferHeaders::parseContentRange(reply->rawHeader("Content-Range"));
        // "bytes 0-0/5000" yields a length of 5000, not the single byte that was sent. A 416
        // carrying the header counts as success as well, because it still names the size.
        if ((status == 206 || status == 416) && range) {
            result.contentLength = range->total;
            result.acceptsRanges = true;
            result.ok = true;
        } else {
            result.ok = status >= 200 && status < 300;
            if (result.ok)
                result.contentLength = ZRHTTPTransferHeaders::contentLength(reply);
            result.acceptsRanges = reply->rawHeader("Accept-Ranges").toLower().contains("bytes");
        }
        if (timedOut)
            result.errorMessage = QStringLiteral("The server did not answer");
        else if (!result.ok)
            result.errorMessage = status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
        release();
        // A null m_context means either that the context died or that none was given; m_hadContext
        // tells the two apart, and only a dead context silences the completion.
        if (m_context || !m_hadContext)
            m_completion(result);
        deleteLater();
    }

    void cancel()
    {
        release();
        deleteLater();
    }

    void release()
    {
        if (!m_reply)
            return;
        // Disconnected before abort(), which emits finished() straight away and would otherwise
        // bring answer() in again for a reply being dropped.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }

    QNetworkAccessManager* m_network;
    QUrl m_url;
    QByteArray m_referer;
    QPointer<const QObject> m_context;
    // Initialised from m_context, so it has to stay declared after it.
    bool m_hadContext = !m_context.isNull();
    std::function<void(const ZRHTTPProbeResult&)> m_completion;
    int m_timeoutMs;
    QPointer<QNetworkReply> m_reply;
};

} // namespace

namespace ZRHTTPProbe {
void probe(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
           std::function<void(const ZRHTTPProbeResult&)> completion, int timeoutMs)
{
    auto* job = new ProbeJob(network, url, referer, context, std::move(completion), timeoutMs);
    job->start();
}
} // namespace ZRHTTPProbe
