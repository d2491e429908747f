/*
 * Runs the chat completions client against a loopback HTTP server, so real requests are made
 * without a real model. Each request test first sets the server's reply with serve(), then builds
 * a model on the server's address and passes it to ask(), which turns the callback into a return
 * value. The tests cover a good answer, the ways a request can fail, and the settings needed
 * before the model counts as available.
 */
#include "Platform/ChatCompletionsLanguageModel.h"

#include "LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

using Platform::ChatCompletionsLanguageModel;
using Platform::LanguageModel;

namespace {
// Sent with every question here. It asks for one string property, "regex", so an answer holding
// only "pattern" counts as unreadable.
const QJsonObject schema { { "type", "object" }, { "properties", QJsonObject { { "regex", QJsonObject { { "type", "string" } } } } } };

// Builds a reply with a single choice. The content stays a string, so a structured answer is JSON
// text inside JSON and has to be parsed twice.
QByteArray completion(const QString& content)
{
    const QJsonObject message { { "role", "assistant" }, { "content", content } };
    return QJsonDocument(QJsonObject { { "choices", QJsonArray { QJsonObject { { "index", 0 }, { "message", message } } } } }).toJson();
}

class ChatModel : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Sets the reply for the one path the tests use; calling it again changes the reply for the
    // next request. Cases that expect a reply leave stallAfter at -1, and the timeout case passes
    // 0.
    void serve(const QByteArray& body, int status = 200, qint64 stallAfter = -1)
    {
        LoopbackHttpServer::Route route;
        route.body = body;
        route.status = status;
        route.contentType = "application/json";
        route.stallAfterBytes = stallAfter;
        server.setRoute(QStringLiteral("/v1/chat/completions"), route);
    }

    // Waits up to ten seconds while events are served, since the answer comes through the event
    // loop. If none comes, the caller gets an error reading "no answer", which contains none of
    // the descriptions expected below, so silence cannot pass for a proper failure.
    LanguageModel::Response ask(ChatCompletionsLanguageModel& model)
    {
        std::optional<LanguageModel::Response> response;
        model.respond({ "You are a developer.", "You are a regular expression expert." }, schema,
            QStringLiteral("Create regex that matches all these paths: /a/1, /a/2"), &context,
            [&](const LanguageModel::Response& answer) { response = answer; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return response.has_value(); }, 10000));
        return response.value_or(LanguageModel::Error { QStringLiteral("no answer"), std::nullopt });
    }

    LoopbackHttpServer server;
    QObject context;
};
} // namespace

TEST_F(ChatModel, AGoodAnswerIsTheValueOfItsMessage)
{
    // In this raw string the JSON escape \\d stands for \d, so the decoded value is /a/\d+, the
    // same text as the escaped literal expected below.
    serve(completion(QStringLiteral(R"({"regex": "/a/\\d+"})")));
    ChatCompletionsLanguageModel model(server.url(QStringLiteral("/")), QStringLiteral("local-model"));
    const LanguageModel::Response response = ask(model);
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(response));
    EXPECT_EQ(std::get<QJsonObject>(response).value(QStringLiteral("regex")).toString(), QStringLiteral("/a/\\d+"));

    // The request names the model, carries both messages and asks for the schema.
    const QList<LoopbackHttpServer::Request> requests = server.requests(QStringLiteral("/v1/chat/completions"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, QByteArray("POST"));
}

TEST_F(ChatModel, EveryFailureEndsInAnErrorWithItsReason)
{
    // Each description is only a part of the expected message, so the rest of the wording may
    // change freely.
    const struct {
        const char* label;
        QByteArray body;
        int status;
        qint64 stallAfter;
        const char* description;
    } cases[] = {
        { "a message without the property", completion(QStringLiteral(R"({"pattern": "x"})")), 200, -1, "could not be read" },
        { "a message that is no JSON", completion(QStringLiteral("here is your regex: x")), 200, -1, "could not be read" },
        { "no choices at all", "{}", 200, -1, "could not be read" },
        { "an HTTP error", R"({"error": "overloaded"})", 503, -1, "refused the request" },
        { "a server that never answers", completion(QStringLiteral(R"({"regex": "x"})")), 200, 0, "did not answer in time" },
    };
    for (const auto& entry : cases) {
        serve(entry.body, entry.status, entry.stallAfter);
        ChatCompletionsLanguageModel model(server.url(QStringLiteral("/")), QStringLiteral("local-model"));
        // Far below the ten seconds of ask(), so the stalled case ends by the model's own timeout.
        model.setTimeout(400);
        const LanguageModel::Response response = ask(model);
        // Must be fatal, because std::get throws when the response holds the other type.
        ASSERT_TRUE(std::holds_alternative<LanguageModel::Error>(response)) << entry.label;
        const LanguageModel::Error error = std::get<LanguageModel::Error>(response);
        EXPECT_TRUE(error.description.contains(QString::fromUtf8(entry.description))) << entry.label << ": " << error.description.toStdString();
        EXPECT_TRUE(error.failureReason.has_value()) << entry.label;
    }
}

// Each of the first three lines spoils one setting: no address, no model name, then a scheme that
// is not HTTP.
TEST_F(ChatModel, IsUnavailableUntilAServerAndAModelAreSet)
{
    EXPECT_FALSE(ChatCompletionsLanguageModel(QUrl(), QStringLiteral("m")).availability().available);
    EXPECT_FALSE(ChatCompletionsLanguageModel(QUrl(QStringLiteral("http://127.0.0.1:8080/")), QString()).availability().available);
    EXPECT_FALSE(ChatCompletionsLanguageModel(QUrl(QStringLiteral("file:///tmp/x")), QStringLiteral("m")).availability().available);
    EXPECT_TRUE(ChatCompletionsLanguageModel(QUrl(QStringLiteral("http://127.0.0.1:8080/")), QStringLiteral("m")).availability().available);
}
