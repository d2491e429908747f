/*
 * Keeps the list of search engines, their stored settings, and the request that all of them share.
 * A search address is built by searchURL() from the user's endpoint, fetched by search(), and read
 * by the subclass's parse(), which uses webLink() to accept addresses. search() blocks its worker
 * thread in a local event loop until the answer arrives, fails, times out or is cancelled. Failure
 * and cancellation both give an empty list.
 */
#include "TrovikCore/search/ZRSearchEngine.h"

#include "TrovikCore/search/ZRHTMLSearchEngine.h"
#include "TrovikCore/search/ZRJSONSearchEngine.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPreferences.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

namespace {
constexpr qint64 maximumAnswerSize = 4 * 1024 * 1024;
// Atomic because worker threads read it in search() while another thread may set it.
std::atomic_int requestTimeout { 10'000 };

// QPointer entries turn null when an engine is deleted, and availableSearchEngines() passes over
// those.
QList<QPointer<ZRSearchEngine>>& engines()
{
    static QList<QPointer<ZRSearchEngine>> list;
    return list;
}

QList<ZRSearchEngine*> builtInEngines()
{
    return { new ZRJSONSearchEngine(QStringLiteral("videoIndex"), QStringLiteral("Video Index"), qApp),
        new ZRHTMLSearchEngine(QStringLiteral("webPages"), QStringLiteral("Web Pages"), qApp) };
}
} // namespace

QList<ZRSearchEngine*> ZRSearchEngine::availableSearchEngines()
{
    if (engines().isEmpty())
        for (ZRSearchEngine* engine : builtInEngines())
            engines().append(engine);
    QList<ZRSearchEngine*> list;
    for (const QPointer<ZRSearchEngine>& engine : engines())
        if (engine)
            list.append(engine);
    return list;
}

// The engines listed before are not deleted. An empty list makes the next availableSearchEngines()
// create the built-in ones.
void ZRSearchEngine::setAvailableSearchEngines(const QList<ZRSearchEngine*>& list)
{
    engines().clear();
    for (ZRSearchEngine* engine : list)
        engines().append(engine);
}

int ZRSearchEngine::requestTimeoutMilliseconds() { return requestTimeout; }

void ZRSearchEngine::setRequestTimeoutMilliseconds(int milliseconds) { requestTimeout = milliseconds; }

ZRSearchEngine::ZRSearchEngine(QString identifier, QString displayName, QObject* parent)
    : QObject(parent)
    , m_identifier(std::move(identifier))
    , m_displayName(std::move(displayName))
{
}

QString ZRSearchEngine::endpoint() const
{
    return ZRPreferences::shared().string(QStringLiteral("ZRSearchEngine.") + m_identifier + QStringLiteral(".endpoint")).value_or(QString());
}

void ZRSearchEngine::setEndpoint(const QString& endpoint)
{
    ZRPreferences::shared().setString(QStringLiteral("ZRSearchEngine.") + m_identifier + QStringLiteral(".endpoint"),
        endpoint.isEmpty() ? std::nullopt : std::optional(endpoint));
}

bool ZRSearchEngine::hasEndpoint() const
{
    const QUrl url(endpoint().trimmed(), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) && !url.host().isEmpty();
}

bool ZRSearchEngine::isEnabledByUser() const
{
    return ZRPreferences::shared().boolean(QStringLiteral("ZRSearchEngine.") + m_identifier + QStringLiteral(".enabled"), true);
}

void ZRSearchEngine::setEnabledByUser(bool enabled)
{
    ZRPreferences::shared().setBoolean(QStringLiteral("ZRSearchEngine.") + m_identifier + QStringLiteral(".enabled"), enabled);
}

// An empty text means the engine can be used. A missing address is reported before the user's
// switch.
QString ZRSearchEngine::disabledReason() const
{
    if (!hasEndpoint())
        return Localized("%1 has no search address set.").arg(m_displayName);
    if (!isEnabledByUser())
        return Localized("%1 is switched off in the settings.").arg(m_displayName);
    return {};
}

std::optional<QUrl> ZRSearchEngine::webLink(const QString& text, const QUrl& base)
{
    if (text.isEmpty())
        return std::nullopt;
    // A relative "/v/1" takes scheme and host from the base. An absolute "data:" or "javascript:"
    // address stays as it is and is refused below.
    const QUrl url = base.resolved(QUrl(text, QUrl::StrictMode));
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}

QUrl ZRSearchEngine::searchURL(const QString& text) const
{
    QUrl url(endpoint().trimmed(), QUrl::StrictMode);
    QUrlQuery query(url);
    // Encoded first because QUrlQuery leaves "&" and "+" open to misreading. With "lang=en"
    // already in the endpoint, searching for "a&b" gives "lang=en&q=a%26b".
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    url.setQuery(query);
    return url;
}

// The caller must keep the cancelled flag alive until this returns.
ZRSearchEngine::Results ZRSearchEngine::search(const QUrl& url, const std::atomic_bool& cancelled, QThread* resultThread) const
{
    // A manager of this worker thread's own: the engine's shared one lives on the GUI thread.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeout);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received) {
        // Aborting sets an error on the reply, so an oversized answer is dropped whole and not
        // parsed in part.
        if (received > maximumAnswerSize)
            reply->abort();
    });
    // The transfer timeout restarts with every byte; this one bounds the whole answer.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(requestTimeout);
    QTimer cancellation;
    QObject::connect(&cancellation, &QTimer::timeout, reply, [&cancelled, reply] {
        if (cancelled)
            reply->abort();
    });
    // The flag sends no signal, so it is polled every 50 ms.
    cancellation.start(50);
    // For a reply already finished, the quit signal has passed and the loop would never end.
    if (!reply->isFinished())
        loop.exec();
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QByteArray answer = failed ? QByteArray() : reply->readAll();
    const QString error = reply->errorString();
    delete reply;
    // Tested before the failure, so that a cancelled search is not logged as a failed one.
    if (cancelled)
        return {};
    if (failed) {
        ZRLog(QStringLiteral("Search with %1 failed: %2").arg(m_displayName, error));
        return {};
    }
    Results results = parse(answer, url);
    // Qt lets an object be moved only from the thread it lives in, so this must happen here,
    // before the results are returned. An object with a parent cannot be moved.
    for (ZRSearchResult* result : results)
        result->moveToThread(resultThread);
    return results;
}
