#pragma once

#include "Platform/LanguageModel.h"

#include <QUrl>

class QNetworkAccessManager;

namespace Platform {

// A model on an inference server that speaks the chat-completions API, asked for output that
// follows the schema. The server's address and model name are the user's settings.
class ChatCompletionsLanguageModel : public LanguageModel {
public:
    ChatCompletionsLanguageModel(const QUrl& server, const QString& model, QNetworkAccessManager* network = nullptr);
    ~ChatCompletionsLanguageModel() override;

    Availability availability() const override;
    void respond(const QStringList& instructions, const QJsonObject& schema, const QString& prompt, const QObject* context,
        Completion completion) override;

    // The longest a generation may take, answer included.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    static constexpr int defaultTimeoutMs = 120000;

private:
    QUrl m_server;
    QString m_model;
    QNetworkAccessManager* m_network;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    int m_timeoutMs = defaultTimeoutMs;
};

} // namespace Platform
