/*
 * Sends instructions and a prompt to a chat-completions server and turns the reply into either a
 * JSON object or an error with a readable reason. A request runs asynchronously: respond posts it,
 * and the reply object then carries the time limit, the size limit and the handlers until it
 * finishes. The finished handler sorts out timeouts, HTTP refusals and network errors before it
 * lets parse look at the body. The caller's context object bounds the whole exchange: once it is
 * destroyed, the request is aborted and the completion is not called.
 */
#include "Platform/ChatCompletionsLanguageModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace Platform {

namespace {
// An answer is a short JSON value; anything longer is not one.
constexpr qint64 maximumAnswerSize = 1 << 20;

// Accepts a bare server, a base path or the full endpoint. An empty path grows to "/", then
// "/v1/", then "/v1/chat/completions"; "/api/v1" gains only a slash and the last part; a path that
// already ends in the endpoint is kept.
QUrl completionsURL(const QUrl& server)
{
    QUrl url = server;
    QString path = url.path();
    if (!path.endsWith(QLatin1String("/chat/completions"))) {
        if (!path.endsWith(u'/'))
            path += u'/';
        if (!path.endsWith(QLatin1String("/v1/")))
            path += QStringLiteral("v1/");
        path += QStringLiteral("chat/completions");
    }
    url.setPath(path);
    return url;
}

LanguageModel::Error unreadable(const QString& why)
{
    return { QStringLiteral("The model's answer could not be read."), why };
}

// Two layers of JSON are read: the server's envelope, and the text of the first choice's message,
// which must itself be a JSON object.
LanguageModel::Response parse(const QByteArray& body, const QJsonObject& schema)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A missing key, a wrong type or an empty choices array yields an empty or undefined value at
    // each step, so the one string test below catches all of them.
    const QJsonValue content = document.object().value(QStringLiteral("choices")).toArray().at(0).toObject()
                                   .value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    if (!content.isString())
        return unreadable(QStringLiteral("The server's answer holds no message."));
    const QJsonDocument value = QJsonDocument::fromJson(content.toString().toUtf8());
    if (!value.isObject())
        return unreadable(QStringLiteral("The message is not a JSON object."));
    const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
    // Only top-level properties declared as strings are checked, and each of them must be present
    // whether or not the schema requires it. Other types pass through unchecked.
    for (auto property = properties.begin(); property != properties.end(); ++property) {
        const QString type = property.value().toObject().value(QStringLiteral("type")).toString();
        if (type == QLatin1String("string") && !value.object().value(property.key()).isString())
            return unreadable(QStringLiteral("The message has no text under “%1”.").arg(property.key()));
    }
    return value.object();
}
} // namespace

ChatCompletionsLanguageModel::ChatCompletionsLanguageModel(const QUrl& server, const QString& model, QNetworkAccessManager* network)
    : m_server(server)
    , m_model(model)
    , m_network(network)
{
    // A manager passed in stays the caller's and must outlive its use here; without one, the
    // object creates and owns its own.
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
ChatCompletionsLanguageModel::~ChatCompletionsLanguageModel() = default;

// Judges the settings alone and contacts no server, so a positive answer does not mean that one is
// running.
LanguageModel::Availability ChatCompletionsLanguageModel::availability() const
{
    const bool web = m_server.scheme() == QLatin1String("http") || m_server.scheme() == QLatin1String("https");
    if (!m_server.isValid() || !web || m_server.host().isEmpty() || m_model.trimmed().isEmpty())
        return { false, UnavailableReason::appleIntelligenceNotEnabled };
    return {};
}

void ChatCompletionsLanguageModel::respond(const QStringList& instructions, const QJsonObject& schema, const QString& prompt,
    const QObject* context, Completion completion)
{
    // Streaming is off because parse expects one complete JSON document.
    const QJsonObject body {
        { QStringLiteral("model"), m_model },
        { QStringLiteral("stream"), false },
        { QStringLiteral("messages"),
            QJsonArray { QJsonObject { { QStringLiteral("role"), QStringLiteral("system") }, { QStringLiteral("content"), instructions.join(u'\n') } },
                QJsonObject { { QStringLiteral("role"), QStringLiteral("user") }, { QStringLiteral("content"), prompt } } } },
        { QStringLiteral("response_format"),
            QJsonObject { { QStringLiteral("type"), QStringLiteral("json_schema") },
                { QStringLiteral("json_schema"),
                    QJsonObject { { QStringLiteral("name"), QStringLiteral("CommonRegex") }, { QStringLiteral("strict"), true },
                        { QStringLiteral("schema"), schema } } } } },
    };
    QNetworkRequest request(completionsURL(m_server));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));

    // One limit for the whole answer: a server that trickles bytes must not keep the wizard waiting.
    auto timedOut = std::make_shared<bool>(false);
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    // The flag is set first: abort emits finished at once, and that handler reads the flag to tell
    // a timeout from other failures.
    QObject::connect(limit, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    limit->start(m_timeoutMs);
    // Going past 1,048,576 bytes aborts without setting the timeout flag, so the handler does not
    // report it as a timeout.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumAnswerSize)
            reply->abort();
    });
    const int seconds = m_timeoutMs / 1000;
    // Deletion waits for the event loop, so the handler connected next can still read the reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, timedOut, schema, seconds, completion] {
        // The status is 0 when no HTTP answer arrived. It is tested before the reply's error
        // because a status such as 404 sets that error too, and the refusal message would
        // otherwise never appear.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*timedOut) {
            completion(Error { QStringLiteral("The model did not answer in time."),
                QStringLiteral("No answer came within %1 seconds.").arg(seconds) });
        } else if (status != 0 && (status < 200 || status > 299)) {
            completion(Error { QStringLiteral("The model server refused the request."),
                QStringLiteral("It answered with HTTP status %1.").arg(status) });
        } else if (reply->error() != QNetworkReply::NoError) {
            completion(Error { QStringLiteral("The model server could not be reached."), reply->errorString() });
        } else {
            completion(parse(reply->readAll(), schema));
        }
    });
    QObject::connect(context, &QObject::destroyed, reply, [reply = QPointer<QNetworkReply>(reply), context] {
        if (!reply)
            return;
        // Has to come before abort, whose finished signal would otherwise run the completion for
        // an object being destroyed. The reply's own deleteLater connection remains and still
        // frees it.
        QObject::disconnect(reply, nullptr, context, nullptr);
        reply->abort();
    });
}

} // namespace Platform
