/*
 * Checks the generator that derives a regular expression from example links by fixed rules instead
 * of asking a model. Most checks call commonRegex() directly and try the pattern on the given
 * items, on further links of the same kind and on unrelated ones. The last test goes through
 * respond(), the way a language model is used, from the prompt text to the property named in the
 * schema.
 */
#include "Platform/DeterministicRegexGenerator.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using Platform::DeterministicRegexGenerator;

namespace {
// Tied to the start of the item but open at the end, so a pattern may match just a prefix. The
// group keeps the anchor valid for every branch if the pattern has alternatives: ^a|b would let b
// match anywhere.
bool matches(const QString& pattern, const QString& item)
{
    return QRegularExpression(QStringLiteral("^(?:") + pattern + u')').match(item).hasMatch();
}
} // namespace

TEST(DeterministicRegexGenerator, EachAnswerMatchesAllItsItemsAndNoUnrelatedPath)
{
    // The unrelated links keep a pattern from being too wide, since .* would pass the other
    // checks. For the fixed-length tokens, /post/short fails because it has 5 characters where 13
    // are needed.
    const struct {
        const char* label;
        QStringList items;
        QStringList alsoMatches; // further links of the same kind
        QStringList unrelated;
    } cases[] = {
        { "numeric ids", { "/watch/7283759417", "/watch/66551697", "/watch/1885912" }, { "/watch/42" }, { "/about/team", "/watch/abc" } },
        { "fixed-length tokens", { "/post/69668700894d8", "/post/696685e643d7e", "/post/7a0b1c2d3e4f5" }, { "/post/0123456789abc" },
            { "/post/short", "/user/69668700894d8" } },
        { "mixed lengths", { "/v/abc", "/v/defghij", "/v/k_9" }, { "/v/another" }, { "/w/abc", "/v/" } },
        { "a shared start and file extension", { "/media/video-12.mp4", "/media/video-345.mp4", "/media/video-6.mp4" },
            { "/media/video-7890.mp4" }, { "/media/audio-12.mp3", "/media/video-12.webm" } },
        { "query strings with the same keys", { "/play?id=12&t=3", "/play?id=4567&t=9", "/play?id=8&t=10" }, { "/play?id=99&t=1" },
            { "/stop?id=12&t=3", "/play?t=3" } },
        { "whole links on two hosts", { "https://cdn1.example.com/v/1.mp4", "https://cdn2.example.net/v/22.mp4", "https://x.example.org/v/333.mp4" },
            { "https://y.example.com/v/4.mp4" }, { "https://cdn1.example.com/a/1.mp4" } },
        { "the same path three times", { "/live", "/live", "/live" }, {}, { "/dead" } },
        { "different depths", { "/show/1", "/show/2/clip/3", "/show/4" }, { "/show/9/x" }, { "/film/1" } },
    };
    for (const auto& entry : cases) {
        const QString pattern = DeterministicRegexGenerator::commonRegex(entry.items);
        // An invalid expression matches nothing, so the checks on unrelated links would pass for
        // the wrong reason.
        ASSERT_TRUE(QRegularExpression(pattern).isValid()) << entry.label;
        for (const QString& item : entry.items + entry.alsoMatches)
            EXPECT_TRUE(matches(pattern, item)) << entry.label << ": " << pattern.toStdString() << " / " << item.toStdString();
        for (const QString& item : entry.unrelated)
            EXPECT_FALSE(matches(pattern, item)) << entry.label << ": " << pattern.toStdString() << " / " << item.toStdString();
    }
}

TEST(DeterministicRegexGenerator, FixedLengthTokensKeepTheirLength)
{
    // Both tokens have 13 characters and mix digits with letters, which gives \w{13}.
    EXPECT_EQ(DeterministicRegexGenerator::commonRegex({ "/post/69668700894d8", "/post/696685e643d7e" }), QStringLiteral("/post/\\w{13}"));
    // Ids that happen to share a first digit are not tied to it.
    EXPECT_EQ(DeterministicRegexGenerator::commonRegex({ "/v/123", "/v/1456" }), QStringLiteral("/v/\\d+"));
}

TEST(DeterministicRegexGenerator, AnswersThePromptsItemsWithTheSchemasProperty)
{
    // The words before the colon are not taken as an item.
    EXPECT_EQ(DeterministicRegexGenerator::items(QStringLiteral("Create regex that matches all these paths: /a/1, /a/2")),
        (QStringList { "/a/1", "/a/2" }));
    DeterministicRegexGenerator generator;
    QObject context;
    std::optional<Platform::LanguageModel::Response> response;
    generator.respond({}, QJsonObject { { "properties", QJsonObject { { "regex", QJsonObject { { "type", "string" } } } } } },
        QStringLiteral("Create regex that matches all these paths: /a/1, /a/22"), &context,
        [&](const Platform::LanguageModel::Response& answer) { response = answer; });
    EXPECT_FALSE(response); // never inside the call
    // Serves events while waiting, as the answer is delivered from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return response.has_value(); }, 5000));
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(*response));
    // The numbers have one and two digits, hence \d+ without a count.
    EXPECT_EQ(std::get<QJsonObject>(*response).value(QStringLiteral("regex")).toString(), QStringLiteral("/a/\\d+"));
}
