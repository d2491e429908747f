#include "TrovikCore/transfer/ZRResourceFetch.h"

#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "ZRCore/ZRLocalization.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

void ZRResourceFetch::fetch(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
    std::function<void(const ZRResourceFetchResult&)> completion, qint64 limit, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, ZRNetworkAccess::userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    if (!referer.isEmpty())
        request.setRawHeader("Referer", referer);
    QNetworkReply* reply = network->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit, tooLarge](qint64 received, qint64 total) {
        if (received > limit || total > limit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, tooLarge, completion = std::move(completion)] {
        ZRResourceFetchResult result;
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.finalURL = reply->url();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(u';', 0, 0).trimmed().toLower();
        if (*tooLarge)
            result.errorMessage = Localized("The resource at %1 is too large.").arg(reply->url().toString());
        else if (reply->error() == QNetworkReply::OperationCanceledError)
            // Nothing else aborts a reply whose completion still runs: the transfer timed out.
            result.errorMessage = Localized("The server at %1 stopped answering.").arg(reply->url().host());
        else if (reply->error() != QNetworkReply::NoError)
            result.errorMessage = reply->errorString();
        else {
            result.ok = true;
            result.body = reply->readAll();
        }
        completion(result);
    });
    // Without a context to deliver to, nobody waits for the reply. The context is half destroyed
    // by now and still connected, so it must not hear of the abort.
    QObject::connect(context, &QObject::destroyed, reply, [reply = QPointer<QNetworkReply>(reply), context] {
        if (!reply)
            return;
        QObject::disconnect(reply, nullptr, context, nullptr);
        reply->abort();
    });
}

void ZRResourceFetch::fetchInOrder(QNetworkAccessManager* network, const QList<QUrl>& urls, const QByteArray& referer, const QObject* context,
    std::function<void(const QList<QByteArray>&, const std::optional<ZRResourceFetchResult>&)> completion, qint64 limit, qint64 totalLimit)
{
    struct State {
        QList<QUrl> urls;
        QList<QByteArray> bodies;
        qint64 size = 0;
    };
    auto state = std::make_shared<State>();
    state->urls = urls;
    auto step = std::make_shared<std::function<void()>>();
    *step = [network, referer, context, completion, state, step, limit, totalLimit] {
        if (state->bodies.size() == state->urls.size()) {
            const auto done = completion;
            const QList<QByteArray> bodies = std::move(state->bodies);
            *step = nullptr; // ends the cycle between the step and itself; this closure is gone after it
            done(bodies, std::nullopt);
            return;
        }
        fetch(network, state->urls.at(state->bodies.size()), referer, context, [completion, state, step, totalLimit](const ZRResourceFetchResult& piece) {
            state->size += piece.body.size();
            if (!piece.ok || state->size > totalLimit) {
                ZRResourceFetchResult failed = piece;
                failed.ok = false;
                if (piece.ok)
                    failed.errorMessage = Localized("The resource at %1 is too large.").arg(piece.finalURL.toString());
                *step = nullptr;
                completion({}, failed);
                return;
            }
            state->bodies.append(piece.body);
            (*step)();
        }, limit);
    };
    (*step)();
}
